/*
 * Runs the simulator process: option handling with its early exits, signal set-up, starting the
 * box, and registering its port before printing the path. A one-second poll loop then runs until
 * SIGINT or SIGTERM. Teardown unregisters, stops the box and closes the descriptor, and a final
 * check reports whether the kept chip was written.
 */
#include "sim/simulator_program.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "inscribo_version.h"
#include "sim/box.h"
#include "sim/port_registration.h"

namespace inscribo::sim {

int RunSimulator(int argc, char** argv, std::ostream& out, std::ostream& err) {
  // Skips the program name; with argc 0 the list is empty.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParseResult parsed = ParseOptions(args);
  if (parsed.help) {
    out << UsageText();
    return 0;
  }
  if (parsed.version) {
    out << "pavlix-sim " << kVersion << "\n";
    return 0;
  }
  if (!parsed.options) {
    err << "pavlix-sim: " << parsed.error << "\n" << UsageText();
    return 2;
  }

  // Signals arrive through a descriptor; the box's thread inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) {
    err << "pavlix-sim: cannot block signals\n";
    return 1;
  }
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
  if (signalFd < 0) {
    err << "pavlix-sim: cannot receive signals\n";
    return 1;
  }

  Box box(*parsed.options);
  std::string error;
  if (!box.Start(&error)) {
    err << "pavlix-sim: " << error << "\n";
    close(signalFd);
    return 1;
  }
  // Registered before the path is printed: the first line means "ready".
  PortRegistration registration;
  // A failed registration is reported, but the box keeps serving.
  if (!registration.Register(box.portPath(), &error)) err << "pavlix-sim: " << error << std::endl;
  out << box.portPath() << std::endl;

  for (;;) {
    pollfd fd{signalFd, POLLIN, 0};
    // Wakes every second to drop the registration once the box has hung up.
    if (poll(&fd, 1, 1000) > 0) {
      signalfd_siginfo info{};
      // Only a whole signal record ends the loop; a short read keeps it waiting.
      if (read(signalFd, &info, sizeof info) == sizeof info) break;
    }
    if (box.hungUp()) registration.Unregister();
  }
  // Also reached when the box never hung up, so the link goes before the box stops.
  registration.Unregister();
  box.Stop();
  close(signalFd);
  // The state error is read only after Stop.
  if (const std::string stateError = box.stateError(); !stateError.empty()) {
    err << "pavlix-sim: " << stateError << "\n";
    return 1;
  }
  return 0;
}

}  // namespace inscribo::sim
