/*
 * Shortens paths for display and keeps the five-entry recent list in step with the settings keys.
 * LoadRecentPaths fills the full and display arrays from the stored keys. RememberPath reorders
 * both arrays in memory first, then writes all five keys through one SettingsFile::WriteStrings
 * call. The reorder is never undone, so the list in memory stays changed even when the write
 * fails.
 */
#include "app/recent_paths.h"

#include <utility>
#include <vector>

namespace inscribo {
namespace {

// Paths of 20 characters stay as they are; 21 or more are shortened.
constexpr size_t kShortenFrom = 21;  // characters

size_t CountCharacters(std::string_view s) {
  size_t count = 0;
  for (char c : s) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a three-byte
    // character counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string TrimBlanks(const std::string& s) {
  constexpr const char* kBlanks = " \t\r\n\v\f";
  const size_t first = s.find_first_not_of(kBlanks);
  // An all-blank value trims to empty text.
  if (first == std::string::npos) return {};
  const size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

}  // namespace

std::string ShortenPath(std::string_view path) {
  if (CountCharacters(path) < kShortenFrom) return std::string(path);
  std::string_view head;
  if (const size_t first = path.find('/'); first != std::string_view::npos) {
    head = path.substr(0, first + 1);
  }
  std::string_view tail = path;
  size_t from = path.size();
  int found = 0;
  // Walks back from the end, each rfind searching strictly before the last slash found. For
  // "/home/ann/boards/rev2/fw/main.hex" it stops at the slash before "rev2".
  while (found < 3 && from > 0) {
    const size_t slash = path.rfind('/', from - 1);
    if (slash == std::string_view::npos) break;
    ++found;
    from = slash;
  }
  // With fewer than three slashes, tail keeps the whole path.
  if (found == 3) tail = path.substr(from);
  std::string result(head);
  result += " ... ";
  result += tail;
  return result;
}

void RecentPaths::LoadRecentPaths(const SettingsFile& settings) {
  for (int n = 0; n < kRecentPathCount; ++n) {
    // A missing key reads as "", so gaps keep their place and are not closed up.
    full_[n] = TrimBlanks(settings.ReadString(RecentPathKey(n), ""));
    display_[n] = ShortenPath(full_[n]);
  }
}

bool RecentPaths::RememberPath(SettingsFile& settings, const std::string& path,
                               std::string* reason) {
  if (path.empty()) return false;
  bool known = false;
  // Does not stop at the first match: a later equal entry swaps with entry 0, which already holds
  // the same text, so nothing is lost.
  for (int i = 0; i < kRecentPathCount; ++i) {
    if (full_[i] != path) continue;
    known = true;
    std::swap(full_[0], full_[i]);
    std::swap(display_[0], display_[i]);
  }
  if (!known) {
    // Moves from the bottom up, so each source is read before it is overwritten; the old entry 4
    // is dropped.
    for (int i = kRecentPathCount - 1; i > 0; --i) {
      full_[i] = std::move(full_[i - 1]);
      display_[i] = std::move(display_[i - 1]);
    }
    full_[0] = path;
    display_[0] = ShortenPath(path);
  }
  // A path holding a line break cannot be stored as a value; its key is
  // written empty so that the file still lists the others in their order.
  // The five keys change in one write, so the file never holds half a move.
  bool allStorable = true;
  std::vector<SettingsFile::Entry> entries;
  for (int d = 0; d < kRecentPathCount; ++d) {
    // An entry with a line break is written as "", so the whole set passes the storability check
    // in SettingsFile::Store.
    const bool storable = full_[d].find_first_of("\r\n") == std::string::npos;
    allStorable = allStorable && storable;
    entries.emplace_back(RecentPathKey(d), storable ? full_[d] : std::string());
  }
  if (!settings.WriteStrings(entries, reason)) return false;
  // The file was written, but the call still reports false.
  if (!allStorable && reason != nullptr) *reason = "a path holds a line break";
  return allStorable;
}

}  // namespace inscribo
