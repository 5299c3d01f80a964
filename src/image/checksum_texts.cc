/*
 * Keeps the current and previous checksum texts and rebuilds the old-field text on each Show.
 */
#include "image/checksum_texts.h"

namespace inscribo {

void ChecksumTexts::Show(const std::string& current) {
  previous_ = current_;
  current_ = current;
  oldField_ = previous_.empty() ? current_ + "  " : "Old : " + previous_ + "  ";
}

bool ChecksumTexts::oldFieldBlack() const {
  return previous_.find(current_) != std::string::npos;
}

}  // namespace inscribo
