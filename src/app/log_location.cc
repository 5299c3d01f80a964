/*
 * Chooses the directory below which the operation log goes, and makes it. LogBaseDirectory takes a
 * non-empty INSCRIBO_LOG_DIR first. Otherwise it returns empty, meaning the current directory. The
 * exception is the window in a directory IsUsefulLogDirectory rejects, which gets the XDG state
 * directory. CreateLogBaseDirectory then makes whatever part of that path is missing.
 */
#include "app/log_location.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace inscribo {
namespace {

// Compares two directory names as directories ("/home/op/" is "/home/op").
bool SameDirectory(const std::string& a, const std::string& b) {
  std::error_code ec;
  // equivalent needs both paths to exist. When it fails or errs, the comparison falls back to the
  // normalised spelling of the two names, which also covers a directory that no longer exists.
  if (std::filesystem::equivalent(a, b, ec)) return true;
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

std::string CurrentDirectory() {
  std::error_code ec;
  const std::filesystem::path current = std::filesystem::current_path(ec);
  // A failure, such as a removed directory, gives an empty string. IsUsefulLogDirectory refuses an
  // empty string, so the window falls back to the state directory.
  return ec ? std::string() : current.string();
}

}  // namespace

bool IsUsefulLogDirectory(const std::string& currentDirectory, const std::string& home) {
  // An empty home skips only the home comparison, not the root one.
  if (currentDirectory.empty() || SameDirectory(currentDirectory, "/")) return false;
  if (!home.empty() && SameDirectory(currentDirectory, home)) return false;
  // Write and search rights together mean a log can be created inside. A directory that no longer
  // exists fails here as well.
  return ::access(currentDirectory.c_str(), W_OK | X_OK) == 0;
}

std::string LogBaseDirectory(LogUser user, const std::string& currentDirectory,
                             const EnvironmentLookup& env) {
  if (std::optional<std::string> chosen = env("INSCRIBO_LOG_DIR"); chosen && !chosen->empty()) {
    return *chosen;
  }
  // Empty makes OperationLog use the current directory at each write. The command line never falls
  // back to the state directory.
  if (user == LogUser::kCommandLine) return {};
  if (IsUsefulLogDirectory(currentDirectory, HomeDirectory(env))) return {};
  return XdgDirectory("XDG_STATE_HOME", ".local/state", env) + "/inscribo";
}

std::string LogBaseDirectory(LogUser user) {
  return LogBaseDirectory(user, CurrentDirectory());
}

bool CreateLogBaseDirectory(const std::string& base) {
  if (base.empty()) return true;
  // The missing directories, innermost first; each is made the user's
  // alone, as the XDG base directories are.
  std::vector<std::filesystem::path> missing;
  std::error_code ec;
  // Walks up from the normalised absolute path until it meets an existing ancestor. If only /h
  // exists, /h/a/b gives missing = {/h/a/b, /h/a}. An error from absolute or exists ends the walk
  // early.
  for (std::filesystem::path p = std::filesystem::absolute(base, ec).lexically_normal();
       !ec && !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    // The root is its own parent, so the walk stops there.
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // The directories are made outermost first, so each parent exists before its child. EEXIST
    // means another process made it meanwhile, which is not a failure.
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // This check decides the result, rather than the loop, which may have stopped early on an error.
  return std::filesystem::is_directory(base, ec);
}

}  // namespace inscribo
