/*
 * Implements SettingsFile on top of the string functions of profile_text.h. Each read takes the
 * process-wide lock, reads the whole file and looks the key up. Each write first checks every
 * entry, then, under the lock, rereads the file, applies SetProfileValue once per entry and passes
 * the result to ReplaceFileContents. The file's location comes from environment variables or the
 * user database, and CreateSettingsDirectory makes its directory.
 */
#include "app/settings_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "app/profile_text.h"
#include "image/replace_file.h"

namespace inscribo {
namespace {

// Guards every read and every read-change-write of any settings file in the
// process (there is one file; a lock per path would buy nothing).
std::mutex& SettingsLock() {
  // A function-local static is built on first use, and that construction is thread-safe.
  static std::mutex lock;
  return lock;
}

std::string HomeFromUserDatabase() {
  struct passwd entry;
  struct passwd* found = nullptr;
  // If the entry does not fit in 16384 bytes, getpwuid_r fails and the result is empty.
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr) {
    return {};
  }
  return found->pw_dir;
}

}  // namespace

SettingsFile::SettingsFile(std::string path, std::string section)
    : path_(std::move(path)), section_(std::move(section)) {}

std::optional<std::string> SettingsFile::Lookup(std::string_view key) const {
  std::lock_guard<std::mutex> hold(SettingsLock());
  const SettingsText file = ReadSettingsText(path_);
  // A missing or unreadable file gives the same empty result as a missing key, so callers fall
  // back to their default.
  if (file.status != ReadStatus::kOk) return std::nullopt;
  return FindProfileValue(file.contents, section_, key);
}

std::string SettingsFile::ReadString(std::string_view key,
                                     std::string_view defaultValue) const {
  if (std::optional<std::string> value = Lookup(key)) return *value;
  // The default is cut to the same buffer limit as a value found in the file.
  return FitProfileBuffer(defaultValue);
}

int SettingsFile::ReadInt(std::string_view key, int defaultValue) const {
  const std::optional<std::string> value = Lookup(key);
  // An empty value gives the default rather than the 0 that ParseProfileInt would return.
  if (!value || value->empty()) return defaultValue;
  return ParseProfileInt(*value);
}

bool SettingsFile::WriteString(std::string_view key, std::string_view value,
                               std::string* reason) {
  return WriteStrings({Entry(key, value)}, reason);
}

bool SettingsFile::WriteStrings(const std::vector<Entry>& entries, std::string* reason) {
  std::string why;
  const bool written = Store(entries, why);
  // The reason is copied out only when the caller passed somewhere to put it.
  if (!written && reason != nullptr) *reason = why;
  return written;
}

bool SettingsFile::Store(const std::vector<Entry>& entries, std::string& why) {
  // All checks run before the lock and the read, so a refused set leaves the file untouched, even
  // when only one entry is bad.
  for (const auto& [key, value] : entries) {
    if (!IsStorableProfileEntry(section_, key, value)) {
      why = "a value holds a line break";
      return false;
    }
  }
  std::lock_guard<std::mutex> hold(SettingsLock());
  const SettingsText file = ReadSettingsText(path_);
  // A file that exists but cannot be read is left alone: writing a fresh
  // file in its place would throw away every other setting in it.
  if (file.status == ReadStatus::kFailed) {
    why = file.reason;
    return false;
  }
  std::string updated = file.contents;
  for (const auto& [key, value] : entries) {
    // Each entry is applied to the previous result, so when a key appears twice in the set, its
    // last value is the one stored.
    updated = SetProfileValue(updated, section_, key, value);
  }
  // Only an existing, unchanged file skips the write; a missing file reads as kMissing and is
  // always created.
  if (file.status == ReadStatus::kOk && updated == file.contents) return true;
  return ReplaceFileContents(path_, updated, why);
}

bool SettingsFile::WriteInt(std::string_view key, int value, std::string* reason) {
  // std::to_string gives plain decimal with a leading "-", which ParseProfileInt reads back as the
  // same int.
  return WriteString(key, std::to_string(value), reason);
}

SettingsText ReadSettingsText(const std::string& path) {
  SettingsText text;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int error = errno;
    // A missing path is kMissing with no reason; any other stat error is kFailed with the system's
    // text.
    text.status = error == ENOENT ? ReadStatus::kMissing : ReadStatus::kFailed;
    if (error != ENOENT) text.reason = std::strerror(error);
    return text;
  }
  if (!S_ISREG(st.st_mode)) {
    // The status keeps its kFailed default, so Store refuses to replace such a path.
    text.reason = "not a regular file";
    return text;
  }
  FileContents file = ReadWholeFile(path);
  text.status = file.status;
  text.contents = std::move(file.contents);
  // Replaced by something else since it was looked at, or unreadable.
  if (text.status == ReadStatus::kFailed) text.reason = std::move(file.error);
  return text;
}

std::optional<std::string> ProcessEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string HomeDirectory(const EnvironmentLookup& env) {
  std::optional<std::string> home = env("HOME");
  // An empty HOME counts as unset.
  if (!home || home->empty()) home = HomeFromUserDatabase();
  return *home;
}

std::string XdgDirectory(const char* variable, const char* belowHome,
                         const EnvironmentLookup& env) {
  if (std::optional<std::string> value = env(variable);
      value && !value->empty() && value->front() == '/') {
    return *value;
  }
  return HomeDirectory(env) + "/" + belowHome;
}

std::string SettingsFilePath(const EnvironmentLookup& env) {
  if (std::optional<std::string> explicitPath = env("INSCRIBO_SETTINGS");
      explicitPath && !explicitPath->empty()) {
    // For example, with XDG_CONFIG_HOME unset and HOME=/h, the result is
    // "/h/.config/PNLOG/Pavlix_Manager.ini".
    return *explicitPath;
  }
  return XdgDirectory("XDG_CONFIG_HOME", ".config", env) + "/PNLOG/Pavlix_Manager.ini";
}

bool CreateSettingsDirectory(const std::string& settingsPath) {
  const std::filesystem::path directory =
      std::filesystem::path(settingsPath).parent_path();
  // A bare file name has no parent directory to create.
  if (directory.empty()) return true;
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  // create_directories reports no error for a directory that already exists; is_directory also
  // catches a non-directory at that path.
  return !error && std::filesystem::is_directory(directory, error);
}

}  // namespace inscribo
