// The settings file: one INI file that remembers the operator's choices
// between runs, read and written one value at a time.
//
// Nothing is cached. Every read opens the file and looks the value up; every
// write reads the current file, changes its key (or keys) and replaces the file
// safely (see image/replace_file.h), keeping every other line as it was. A
// missing file, section or key reads as the caller's default; a write creates
// the file and the section when they are missing, but not the directory
// (CreateSettingsDirectory does that at start-up).
//
// Threads: the window thread and the settings dialog both read and write.
// Every SettingsFile shares one process-wide lock around each read and each
// read-change-write, so two objects on the same file never lose each other's
// writes. Another process writing the same file at the same moment can still
// win over a write of ours; the file is never torn either way.
//
// Failures: a write that fails leaves the file as it was and returns false,
// with a short reason for the operator when the caller asks for one; the
// window says it in its status line and carries on.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/replace_file.h"

namespace inscribo {

// The section the main window's keys live in.
inline constexpr std::string_view kSettingsSection = "CInscriboDlg";

class SettingsFile {
 public:
  explicit SettingsFile(std::string path,
                        std::string section = std::string(kSettingsSection));

  const std::string& path() const { return path_; }
  const std::string& section() const { return section_; }

  // The text value of `key` (trimmed, unquoted, at most 1023 bytes), or
  // `defaultValue` when the file, the section or the key is missing.
  std::string ReadString(std::string_view key, std::string_view defaultValue) const;

  // The value of `key` read as an integer (see ParseProfileInt), or
  // `defaultValue` when the key is missing or its value is empty.
  int ReadInt(std::string_view key, int defaultValue) const;

  // Stores `value` under `key`. Refuses (returns false, file untouched) a
  // key or value holding a line break, since it would add lines of its own
  // to the file. On failure `reason`, when given, says why ("the file is
  // write-protected", "No space left on device", ...).
  bool WriteString(std::string_view key, std::string_view value,
                   std::string* reason = nullptr);
  // Stores `value` as decimal text.
  bool WriteInt(std::string_view key, int value, std::string* reason = nullptr);
  // Stores several keys in one replacement of the file, so that they change
  // together or not at all. Refuses the whole set when one entry would be
  // refused by WriteString.
  using Entry = std::pair<std::string, std::string>;  // key, value
  bool WriteStrings(const std::vector<Entry>& entries, std::string* reason = nullptr);

 private:
  std::optional<std::string> Lookup(std::string_view key) const;
  bool Store(const std::vector<Entry>& entries, std::string& why);

  std::string path_;
  std::string section_;
};

// The whole text of a settings file, as every reader here takes it. A path
// that exists but is not a regular file (a FIFO, a device, a directory) is
// refused before it is opened, so that no read waits for a writer that never
// comes; `reason` says why an existing file could not be read ("not a
// regular file", or the system's text such as "Permission denied").
struct SettingsText {
  ReadStatus status = ReadStatus::kFailed;
  std::string contents;
  std::string reason;  // empty unless status is kFailed
};
SettingsText ReadSettingsText(const std::string& path);

// Looks up an environment variable; empty optional when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char*)>;
std::optional<std::string> ProcessEnvironment(const char* name);

// The home directory: $HOME when set and not empty, else the user
// database's entry for this user.
std::string HomeDirectory(const EnvironmentLookup& env = ProcessEnvironment);

// A base directory of the XDG rules: $`variable` when it is an absolute
// path, else the home directory's `belowHome`, e.g.
// XdgDirectory("XDG_STATE_HOME", ".local/state").
std::string XdgDirectory(const char* variable, const char* belowHome,
                         const EnvironmentLookup& env = ProcessEnvironment);

// Where the settings file lives: $INSCRIBO_SETTINGS when set and not empty;
// else $XDG_CONFIG_HOME/PNLOG/Pavlix_Manager.ini when that is an absolute
// path; else $HOME/.config/PNLOG/Pavlix_Manager.ini (the home directory
// taken from the user database when HOME is unset).
std::string SettingsFilePath(const EnvironmentLookup& env = ProcessEnvironment);

// Creates the directory that holds `settingsPath`, with its parents. An
// existing directory is no error. Returns false when it could not be made.
bool CreateSettingsDirectory(const std::string& settingsPath);

}  // namespace inscribo
