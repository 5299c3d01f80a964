// The file-type check of the main window: whether the current image path
// names a file of the kind the selected device uses (".DM" for the word
// family, Intel HEX for the others). It only informs the operator; the
// command that runs it goes on either way.
//
// Pure function; safe from any thread.
#pragma once

#include <string_view>

namespace inscribo {

inline constexpr const char kInappropriateFileMessage[] = "Selected file is inappropriate. ";

// A path containing ".DM" or ".dm" fits only the word family; else one
// containing ".HEX" or ".hex" fits only the byte families; any other path
// fits both.
bool FileTypeFits(std::string_view path, bool wordMode);

}  // namespace inscribo
