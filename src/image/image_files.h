// Loading the current image file into the memory image and saving the image
// to a file: the Open / Reload / Write / Auto file path of the main window and
// of the command line, without any user interface.
//
// The readers work on the MemoryImage and report what the window must do
// next in a LoadResult; the window (or the command line) carries it out in
// this order:
//   1. resultDisplay, when not empty ("LOAD" or "FAIL");
//   2. message, when not empty, in a message box;
//   3. clearFilePath: empty m_FilePath;
//   4. refreshForDevice: run the window's refresh for the selected device
//      (the reader has already blanked the image itself, so a caller without a
//      window may skip it);
//   5. showImage: hand image.View() to the hex view; showChecksum: pass
//      image.ChecksumText() to the ChecksumTexts;
//   6. askFormatQuestion: ask kHexFormatQuestion with Yes and No; Yes closes
//      the window as Cancel would, No keeps the image.
// The reader's return flag is `returnFlag`: false only when the file name
// marks the other format (".dm"/".DM" for a byte device, ".hex"/".HEX" for
// the word family).
//
// Messages shown only after start-up: the caller says in
// ImageLoadSettings::initialised whether its start-up is complete; before
// that an unreadable file is not reported (the path is still emptied).
//
// Only regular files are read: a directory or a device is reported as a file
// that cannot be opened, so no read can run without end.
//
// Window thread (or the command line's only thread); the image must not be in
// use by an operation meanwhile.
#pragma once

#include <string>

#include "device/device_catalogue.h"
#include "image/memory_image.h"

namespace inscribo {

inline constexpr const char kHexFormatQuestion[] =
    "Hex open Error!! \n(HexFormat is incorrect)\n\nDo yo want End? ";
inline constexpr const char kNoDataMessage[] = "No Data in Buffer.";

struct ImageLoadSettings {
  // m_Initialised of the main window: false while it is starting up.
  bool initialised = true;
  // The option mHexFormatCheck: byte 0 of an Intel HEX file must be 0x02.
  bool hexFormatCheck = false;
};

// The once-per-run rule of the format warning: only the first load of the run
// that fails the format check may ask the question (and a load for a family
// that asks nothing uses the chance up all the same). The main window owns
// one for the whole run and passes it to every load.
class FormatWarningOnce {
 public:
  // True the first time it is called, false ever after.
  bool Take() {
    const bool first = !given_;
    given_ = true;
    return first;
  }
  bool given() const { return given_; }

 private:
  bool given_ = false;
};

struct LoadResult {
  bool returnFlag = true;
  std::string resultDisplay;  // "LOAD", "FAIL", or empty: leave it unchanged
  std::string message;        // message box text, or empty
  bool clearFilePath = false;
  bool refreshForDevice = false;
  bool showImage = false;
  bool showChecksum = false;
  bool askFormatQuestion = false;
};

// True for the device whose Intel HEX files use five-digit addresses from
// their 4097th record on (catalogue id 38).
bool UsesFiveDigitHexAddresses(const DeviceRecord& device);

// Reads `path` as Intel HEX into m_Image for image.device(): fills m_Image
// with the family's blank value, stores the data records, checks the range
// against the device end and the format (when asked), sets imageEnd.
LoadResult ReadIntelHexFile(MemoryImage& image, const std::string& path,
                            const ImageLoadSettings& settings, FormatWarningOnce& warning);

// Reads `path` as word S-records into the word image for image.device()
// (words the file does not name keep their values), checks the range, sets
// imageEnd.
LoadResult ReadWordSRecordFile(MemoryImage& image, const std::string& path,
                               const ImageLoadSettings& settings);

// The reader the device calls for: the word reader in word mode, else the
// Intel HEX reader. The image is not reset first.
LoadResult ReadCurrentFile(MemoryImage& image, const std::string& path,
                           const ImageLoadSettings& settings, FormatWarningOnce& warning);

// What the Open command does for `device`: reset the image for the device
// (imageEnd 0, blank fill), then ReadCurrentFile. The main window runs its
// own refresh for the device instead of the reset and calls ReadCurrentFile.
LoadResult LoadCurrentFile(MemoryImage& image, const DeviceRecord& device,
                           const std::string& path, const ImageLoadSettings& settings,
                           FormatWarningOnce& warning);

// `path` with `extension` (".hex", ".DM") appended unless it already ends
// with it, compared without regard to case: "image.hex" stays "image.hex".
std::string SaveNameWithExtension(const std::string& path, const std::string& extension);

struct SaveResult {
  bool saved = false;
  std::string message;   // kNoDataMessage, a write failure, or empty
  std::string filePath;  // the new m_FilePath: the path written (or tried)
  std::string fileName;  // the new m_FileName: the file name as chosen
};

// Writes the whole device range as Intel HEX (byte image) or word S-records
// (word image) to exactly `path`, replacing the file only when the whole text
// has been written. Refuses with kNoDataMessage when imageEnd is 0.
SaveResult WriteImageFile(const MemoryImage& image, const std::string& path);

// Save of the main window after the operator chose `chosenPath` in the save
// dialog: the path gets ".DM" (word mode) or ".hex" by
// SaveNameWithExtension, then WriteImageFile. The window checks imageEnd
// before it shows the dialog (kNoDataMessage); for Intel HEX it then
// remembers the path and runs the file-type check whether or not the operator
// confirmed, for ".DM" it does neither.
SaveResult SaveImageFile(const MemoryImage& image, const std::string& chosenPath);

}  // namespace inscribo
