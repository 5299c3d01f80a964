// The chip commands of inscribo-cli (blank, erase, lock, write, verify,
// read, auto, run-target, stop-target) and `ports`. Each turns its command
// line into the operator's choices and request and hands them to the
// scripted operator (operator.h). Called through the command table only.
#pragma once

#include <span>
#include <string_view>

#include "cli/cli.h"

namespace inscribo::cli {

// The options every chip command accepts (port, model, device, voltage,
// answers, settings, output).
std::span<const std::string_view> OperatorOptionNames();

int RunBlank(const Invocation& call);
int RunErase(const Invocation& call);
int RunLock(const Invocation& call);
int RunWrite(const Invocation& call);
int RunVerify(const Invocation& call);
int RunRead(const Invocation& call);
int RunAuto(const Invocation& call);
int RunRunTarget(const Invocation& call);
int RunStopTarget(const Invocation& call);
// "ports": the port list as the window offers it, one path a line.
int RunPorts(const Invocation& call);

}  // namespace inscribo::cli
