// The recent-path list of the main window: the last five image files, as full
// paths and as the shortened display forms shown in the path list. Logic
// only; the window rebuilds its list control from displayForms() after each
// change.
//
// The list mirrors the settings keys "m_FullFilePath0" .. "m_FullFilePath4":
// LoadRecentPaths reads them, RememberPath writes all five. A RecentPaths
// object belongs to the window thread; the file access itself is guarded as
// settings_file.h says. A write that fails keeps the list in memory changed:
// the list the window shows is the one it goes by.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/settings_file.h"
#include "app/settings_keys.h"

namespace inscribo {

// The display form of a path: unchanged below 21 characters (UTF-8
// characters, not bytes); else the head up to and including the first "/",
// " ... ", and the tail from the third "/" counted from the end. Without a
// "/" the head is empty; with fewer than three the tail is the whole path.
// "/home/ann/boards/rev2/fw/main.hex" -> "/ ... /rev2/fw/main.hex".
std::string ShortenPath(std::string_view path);

class RecentPaths {
 public:
  using List = std::array<std::string, kRecentPathCount>;

  // Reads the five keys (missing ones empty), trims blanks at both ends and
  // computes the display forms. Entry 0 is the window's current file.
  void LoadRecentPaths(const SettingsFile& settings);

  // Puts `path` at the top: an empty path changes nothing; every entry equal
  // to it (exactly, case-sensitive) is swapped with entry 0; when none is,
  // the list moves down one place, dropping entry 4, and `path` becomes
  // entry 0. Then all five keys are written together in one replacement of
  // the file; an entry holding a line break is stored as empty text.
  // Returns false when the path was empty or an entry could not be stored,
  // with the reason in `reason` when given (nothing for an empty path).
  bool RememberPath(SettingsFile& settings, const std::string& path,
                    std::string* reason = nullptr);

  const List& fullPaths() const { return full_; }
  const List& displayForms() const { return display_; }

 private:
  List full_;
  List display_;
};

}  // namespace inscribo
