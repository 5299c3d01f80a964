/*
 * Makes the private settings copy a command-line run works on and removes leftovers from earlier
 * runs. Make reads the source, creates a mode-0700 directory named "inscribo-cli-<pid>-XXXXXX"
 * under the temporary directory and writes the contents there. The returned object owns that
 * directory until Remove or its destructor deletes it. RemoveStale reads the pid back from each
 * such name and deletes directories whose process no longer exists.
 */
#include "cli/private_settings.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/settings_file.h"
#include "image/replace_file.h"

namespace inscribo::cli {
namespace {

constexpr std::string_view kPrefix = "inscribo-cli-";

// Returns an empty string, with `error` set, when no temporary directory can be found, so callers
// test for emptiness.
std::string TempDirectory(std::string& error) {
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) error = "no temporary directory for the settings copy: " + ec.message();
  return ec ? std::string() : temp.string();
}

// The process id in a copy's directory name "inscribo-cli-<pid>-XXXXXX";
// 0 for any other name.
long OwnerOf(std::string_view name) {
  // Example: "inscribo-cli-1234-ab12cd" gives 1234; "inscribo-cli-x-1" and "other" give 0.
  if (name.substr(0, kPrefix.size()) != kPrefix) return 0;
  name.remove_prefix(kPrefix.size());
  const size_t dash = name.find('-');
  // At most nine digits, so the value always fits in a long; a dash at 0 means no digits at all.
  if (dash == 0 || dash == std::string_view::npos || dash > 9) return 0;
  long pid = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

}  // namespace

std::unique_ptr<PrivateSettings> PrivateSettings::Make(const std::string& source, bool mustExist,
                                                       std::string& error) {
  const SettingsText original = ReadSettingsText(source);
  // A missing source that was not named explicitly falls through and is copied with whatever
  // contents the reader returned for it.
  if (original.status == ReadStatus::kMissing && mustExist) {
    error = "the settings file " + source + " does not exist";
    return nullptr;
  }
  if (original.status == ReadStatus::kFailed) {
    error = "cannot read the settings file " + source + ": " + original.reason;
    return nullptr;
  }
  const std::string temp = TempDirectory(error);
  if (temp.empty()) return nullptr;
  // mkdtemp makes the directory with mode 0700.
  std::string pattern =
      temp + "/" + std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX";
  // mkdtemp rewrites the X's in `pattern` in place, so from here on `pattern` is the new
  // directory's path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a private directory in " + temp + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<PrivateSettings> copy(
      new PrivateSettings(pattern, pattern + "/Pavlix_Manager.ini"));
  std::string why;
  if (!ReplaceFileContents(copy->path_, original.contents, why)) {
    error = "cannot write the settings copy in " + pattern + ": " + why;
    return nullptr;  // the destructor removes the directory
  }
  return copy;
}

int PrivateSettings::RemoveStale(const std::string& tempDir) {
  std::string error;
  const std::string dir = tempDir.empty() ? TempDirectory(error) : tempDir;
  if (dir.empty()) return 0;
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const long pid = OwnerOf(entry.path().filename().string());
    // Only ESRCH proves the owner has ended; a live process (kill succeeds) or one that only
    // refuses the signal (for example EPERM) keeps its directory.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    // Only real directories of this user: nothing another user planted.
    struct stat st {};
    // lstat rather than stat, so a symbolic link with a matching name is never followed into
    // another directory.
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid()) {
      continue;
    }
    std::error_code ignored;
    if (std::filesystem::remove_all(entry.path(), ignored) > 0) ++removed;
  }
  return removed;
}

PrivateSettings::~PrivateSettings() { Remove(); }

void PrivateSettings::Remove() {
  if (directory_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
  // Clearing the path makes later calls, including the destructor's, do nothing.
  directory_.clear();
}

}  // namespace inscribo::cli
