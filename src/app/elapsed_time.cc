/*
 * Formats a duration as whole seconds modulo one hour, zero-padded to three digits, with negative
 * durations clamped to zero.
 */
#include "app/elapsed_time.h"

#include <cstdio>

namespace inscribo {

std::string ElapsedText(std::chrono::steady_clock::duration elapsed) {
  long long seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  if (seconds < 0) seconds = 0;
  const int shown = static_cast<int>(seconds % 3600);  // minutes * 60 + seconds
  char text[16];
  std::snprintf(text, sizeof text, "%03d sec", shown);
  return text;
}

}  // namespace inscribo
