// Writes a whole file so that the old contents survive any failure: the text
// goes to a new temporary file beside the target, which then replaces the
// target in one rename. A failed write (disk full, no permission, a missing
// directory) leaves an existing file as it was and reports the reason.
//
// Safe from any thread; two writers of the same path race as renames do.
#pragma once

#include <string>
#include <string_view>

namespace inscribo {

// True on success; otherwise false with a short reason in `error`.
bool ReplaceFileContents(const std::string& path, std::string_view contents,
                         std::string& error);

}  // namespace inscribo
