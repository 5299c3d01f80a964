/*
 * Escapes bytes into single-line text and keeps the transcript in memory, mirroring each line to a
 * file as soon as it is added when one is open.
 */
#include "sim/trace.h"

#include <cerrno>
#include <cstring>

namespace inscribo::sim {

std::string EscapeForTrace(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    // The backslash is escaped too, as \x5C, so a literal "\x" in the data cannot be mistaken for
    // an escape; a newline becomes \x0A.
    if (c >= 0x20 && c <= 0x7E && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

Transcript::~Transcript() {
  if (file_) std::fclose(file_);
}

bool Transcript::OpenFile(const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    if (error) *error = "cannot create the trace file " + path + ": " + std::strerror(errno);
    return false;
  }
  // The old file is closed only after the new one opened, so a failed OpenFile keeps tracing to
  // the old file.
  if (file_) std::fclose(file_);
  file_ = f;
  return true;
}

void Transcript::Add(const char* prefix, std::string_view bytes) {
  lines_.push_back(prefix + EscapeForTrace(bytes));
  if (file_) {
    std::fputs(lines_.back().c_str(), file_);
    std::fputc('\n', file_);
    // Flushing each line makes the file hold every line added so far.
    std::fflush(file_);
  }
}

}  // namespace inscribo::sim
