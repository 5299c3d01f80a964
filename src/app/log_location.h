// Where the operation log goes: the directory below which "PN_LOG" is made
// (see operation_log.h), chosen once when a program starts.
//
//  - $INSCRIBO_LOG_DIR, when set and not empty, for every program;
//  - else the command line keeps PN_LOG below the current directory, where
//    production scripts look for it;
//  - else the window does the same when the current directory is useful,
//    and otherwise puts it below ${XDG_STATE_HOME:-~/.local/state}/inscribo.
//    A current directory is not useful when it is "/" or the home directory
//    (where desktop launchers start programs: nobody chose them for logs),
//    or when it cannot be written or no longer exists.
//
// Pure functions of the environment and the directory given, except
// CreateLogBaseDirectory. Any thread.
#pragma once

#include <string>

#include "app/settings_file.h"

namespace inscribo {

enum class LogUser { kWindow, kCommandLine };

// The directory below which PN_LOG goes; empty means the current directory
// at each write (OperationLog's own default).
std::string LogBaseDirectory(LogUser user, const std::string& currentDirectory,
                             const EnvironmentLookup& env = ProcessEnvironment);
// The same for this process, in its current directory.
std::string LogBaseDirectory(LogUser user);

// Whether the window may keep its log below `currentDirectory`.
bool IsUsefulLogDirectory(const std::string& currentDirectory, const std::string& home);

// Makes `base` with its missing parents (private to the user, as the XDG
// directories are), so that the first line of the log has somewhere to go.
// Empty means the current directory: nothing to make. False when it could
// not be made.
bool CreateLogBaseDirectory(const std::string& base);

}  // namespace inscribo
