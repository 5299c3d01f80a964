/*
 * Decides by substring search, not by the path's ending, whether an image path suits word mode or
 * byte mode.
 */
#include "app/file_type_check.h"

namespace inscribo {

namespace {
bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}
}  // namespace

bool FileTypeFits(std::string_view path, bool wordMode) {
  // Tested before ".HEX", so "a.dm/main.hex" fits only word mode.
  if (Contains(path, ".DM") || Contains(path, ".dm")) return wordMode;
  if (Contains(path, ".HEX") || Contains(path, ".hex")) return !wordMode;
  return true;
}

}  // namespace inscribo
