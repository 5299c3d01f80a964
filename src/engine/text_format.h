// printf-style formatting of the texts the operations show (status lines,
// message boxes), whose formats are fixed texts of the tool.
#pragma once

#include <string>

namespace inscribo {

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace inscribo
