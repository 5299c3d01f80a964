// inscribo-cli: the command line of Inscribo. Everything it does is in the
// inscribo_cli library; this only hands over the command line.
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = inscribo::cli::RunCli(args, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) return status == 0 ? 1 : status;
  return status;
}
