// The `pavlix-sim` program: parses its options, serves one box, registers
// the port for the tool's port list, then prints the port path as the first
// line of standard output (so that line means "ready"), and ends cleanly on
// SIGINT or SIGTERM (exit 0, registration removed). When the box hangs up on purpose the registration
// goes at once and the program waits for its signal.
//
// Call from main() before any other thread exists: it blocks SIGINT and
// SIGTERM for the whole process and takes them through a signal descriptor.
#pragma once

#include <iosfwd>

namespace inscribo::sim {

// Exit status: 0 after a signal (and for --help, --version), 2 for bad
// options, 1 when the box cannot start or its kept chip (--state) could not
// be written.
int RunSimulator(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace inscribo::sim
