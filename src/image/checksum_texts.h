// The two checksum texts of the main window: the current checksum (shown in
// the checksum field) and the old-checksum field under it, which names the
// checksum the image had before the last load or read, and whether that old
// field is drawn in black (the previous text contains the current one) or in
// red (the checksum changed, or this is the first one of the run).
//
// The main window owns one and keeps it for the whole run; window thread only.
#pragma once

#include <string>

namespace inscribo {

class ChecksumTexts {
 public:
  // A new checksum text: the text shown so far becomes the previous one.
  void Show(const std::string& current);
  // The checksum of an image edited in the view: the current text follows
  // it, while the previous text and the old field stay those of the last
  // Show, so that the field turns red when the image no longer has the
  // checksum it had.
  void Follow(const std::string& current) { current_ = current; }

  // Text of the checksum field; empty until the first Show.
  const std::string& current() const { return current_; }
  // Text shown before the last Show; empty on the first.
  const std::string& previous() const { return previous_; }
  // Old-checksum field: the current text and two spaces after the first Show
  // of the run, else "Old : " + previous + two spaces. Empty before any Show.
  const std::string& oldFieldText() const { return oldField_; }
  // Colour of the old-checksum field: black when the previous text contains
  // the current text, red otherwise.
  bool oldFieldBlack() const;

 private:
  std::string current_;
  std::string previous_;
  std::string oldField_;
};

}  // namespace inscribo
