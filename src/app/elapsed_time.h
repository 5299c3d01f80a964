// The elapsed-time text of the main window: the time since an operation
// started, as minutes x 60 + seconds with "%03d sec". Whole hours are not
// counted, as the operators know it from the box's own display.
//
// Pure function; safe from any thread.
#pragma once

#include <chrono>
#include <string>

namespace inscribo {

// "000 sec" for less than a second; 1 h 2 min 5 s gives "125 sec".
std::string ElapsedText(std::chrono::steady_clock::duration elapsed);

}  // namespace inscribo
