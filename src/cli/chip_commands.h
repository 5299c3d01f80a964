// The chip commands of inscribo-cli (blank, erase, lock, write, verify,
// read, auto, run-target, stop-target). Each turns its command line into
// the operator's choices and request, refusing a line that cannot work
// before any window is made (exit 2, with the verdict line), and hands them
// to the scripted operator (operator.h). Called through the command table
// only.
#pragma once

#include "cli/cli.h"

namespace inscribo::cli {

int RunBlank(const Invocation& call);
int RunErase(const Invocation& call);
int RunLock(const Invocation& call);
int RunWrite(const Invocation& call);
int RunVerify(const Invocation& call);
int RunRead(const Invocation& call);
int RunAuto(const Invocation& call);
int RunRunTarget(const Invocation& call);
int RunStopTarget(const Invocation& call);

}  // namespace inscribo::cli
