/*
 * Turns the --device text into a catalogue row by trying three things in turn: the catalogue's
 * exact name lookup, a single case-free name match, then a decimal row number. When none of them
 * fits it returns an error built with DidYouMean over every catalogue name. It reads only the
 * catalogue, through device::count and device::row.
 */
#include "cli/device_choice.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "cli/suggest.h"
#include "device/device_catalogue.h"

namespace inscribo::cli {
namespace {

// Compares byte by byte through tolower on unsigned char values, so bytes above 127 are passed to
// tolower without undefined behaviour.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::optional<int> RowNumber(const std::string& text) {
  // Three digits at most keeps row * 10 far from overflow; an empty text is refused.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int row = 0;
  for (char c : text) {
    // Any non-digit refuses the text, so "-1", "+5" and "0x10" are not row numbers.
    if (c < '0' || c > '9') return std::nullopt;
    row = row * 10 + (c - '0');
  }
  // A number past the last row is refused, as "71" is in the tests.
  if (row >= device::count()) return std::nullopt;
  return row;
}

}  // namespace

DeviceLookup FindDevice(const std::string& text) {
  if (const std::optional<int> exact = device::findByName(text)) return {exact, {}};
  std::vector<std::string_view> names;
  std::vector<int> matches;
  for (int row = 0; row < device::count(); ++row) {
    names.emplace_back(device::row(row).name);
    // Names are collected in the same pass so that the error can suggest the nearest one.
    if (SameIgnoringCase(text, device::row(row).name)) matches.push_back(row);
  }
  // A text that matches two rows when case is ignored is not taken as a name; it falls through to
  // the row-number try and then to the error.
  if (matches.size() == 1) return {matches.front(), {}};
  if (const std::optional<int> row = RowNumber(text)) return {row, {}};
  return {std::nullopt, "unknown device \"" + text + "\"" + DidYouMean(text, names) +
                            "; 'inscribo-cli devices' lists them"};
}

}  // namespace inscribo::cli
