// pavlix-sim: a simulated Pavlix box with a simulated chip on a
// pseudo-terminal. See `pavlix-sim --help`.
#include <iostream>

#include "sim/simulator_program.h"

int main(int argc, char** argv) {
  return inscribo::sim::RunSimulator(argc, argv, std::cout, std::cerr);
}
