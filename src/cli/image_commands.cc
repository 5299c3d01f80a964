/*
 * Implements the commands that work on image files without a programmer: checksum, dump and
 * resave. Each one finds the device, through DeviceFromLine or, for dump,
 * DeviceFromLineOrSettings. It then loads the file with LoadLikeOpen the way the window's Open
 * command does, which reports load messages and warnings on standard error. Finally it prints or
 * writes the result. Usage problems go through Fail and give kExitUsage; a failed output stream
 * gives kExitFailed.
 */
#include "cli/image_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/settings_file.h"
#include "app/settings_keys.h"
#include "cli/device_choice.h"
#include "cli/private_settings.h"
#include "device/device_catalogue.h"
#include "hexview/hex_layout.h"
#include "hexview/hex_text.h"
#include "image/image_files.h"
#include "image/image_warnings.h"
#include "image/memory_image.h"

namespace inscribo::cli {
namespace {

// The device from --device, or a usage error already reported.
const DeviceRecord* DeviceFromLine(const Invocation& call, int& status) {
  const std::optional<std::string> name = call.line.Value("--device");
  if (!name) {
    // The message names the command, e.g. "checksum needs --device NAME".
    status = Fail(call.err, call.line.command + " needs --device NAME", kExitUsage);
    return nullptr;
  }
  const DeviceLookup found = FindDevice(*name);
  if (!found.row) {
    status = Fail(call.err, found.error, kExitUsage);
    return nullptr;
  }
  return &device::row(*found.row);
}

// The device of --device, else the one the window starts with: the
// settings file's "DeviceBox" (its name trimmed), or row 0 for a name the
// catalogue lacks. Nothing, with a usage error reported, when --device
// names no device or the settings file cannot be read.
const DeviceRecord* DeviceFromLineOrSettings(const Invocation& call, int& status) {
  // A --device on the line wins, and its errors are reported as they are; the settings file is not
  // read then.
  if (call.line.Value("--device")) return DeviceFromLine(call, status);
  const std::optional<std::string> named = call.line.Value("--settings");
  std::string error;
  const std::unique_ptr<PrivateSettings> copy =
      PrivateSettings::Make(named.value_or(SettingsFilePath()), named.has_value(), error);
  if (!copy) {
    status = Fail(call.err, error, kExitUsage);
    return nullptr;
  }
  // The default is used when the key is absent.
  std::string name = SettingsFile(copy->path()).ReadString(kKeyDeviceBox, kDefaultDeviceBox);
  // For a name of blanks only, find_first_not_of gives npos and the whole string is erased. The
  // next line then erases from 0, which changes nothing.
  name.erase(0, name.find_first_not_of(" \t"));
  name.erase(name.find_last_not_of(" \t") + 1);
  // A name the catalogue lacks falls back to row 0.
  return &device::row(device::findByName(name).value_or(0));
}

// Loads `path` for `device` as the Open command does and reports what the
// window would show, and what it would not (warnings). True when the image
// holds the file and --strict has nothing against it.
bool LoadLikeOpen(const Invocation& call, const DeviceRecord& device, const std::string& path,
                  MemoryImage& image) {
  ImageLoadSettings settings;
  settings.initialised = true;
  settings.hexFormatCheck = call.line.Has("--format-check");
  // One command line is one run: its own once-per-run warning.
  FormatWarningOnce warning;
  const LoadResult result = LoadCurrentFile(image, device, path, settings, warning);
  // The loader's message is reported, but its status is not returned here; the flags below decide
  // whether the load counts.
  if (!result.message.empty()) Fail(call.err, result.message, kExitUsage);
  if (!result.returnFlag) {
    // The word family takes .DM files and the others take Intel HEX, so the message names both
    // sides of the mismatch.
    const bool word = device::isWordFamily(device);
    Fail(call.err,
         "FAIL: " + path + " is named as " + (word ? "an Intel HEX" : "a .DM") + " file; " +
             device.name + " takes " + (word ? ".DM files" : "Intel HEX files"),
         kExitUsage);
    return false;
  }
  // Either flag means the window would not keep the file, so the load fails; any message was
  // already printed above.
  if (result.clearFilePath || result.refreshForDevice) return false;
  if (result.askFormatQuestion) {
    call.err << kProgram << ": warning: " << kHexFormatQuestion << '\n'
             << kProgram << ": warning: answered No; the loaded image is kept\n";
  }
  // The file is read again as raw text because ImageFileWarnings works on the file's text, not on
  // the loaded image.
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::string> warnings = ImageFileWarnings(text, device);
  // --quiet hides the warnings, but --strict below still refuses a file that has them.
  if (!call.line.Has("--quiet")) {
    for (const std::string& w : warnings) call.err << kProgram << ": warning: " << path << ": " << w << '\n';
  }
  if (call.line.Has("--strict") && !warnings.empty()) {
    Fail(call.err, "--strict: " + path + " is refused for its warnings", kExitUsage);
    return false;
  }
  return true;
}

std::string Hex(const char* format, unsigned value) {
  char text[32];
  // 32 bytes is ample for one formatted unsigned, e.g. "0x%4.4X" of 0xAB gives "0x00AB".
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

int RunChecksum(const Invocation& call) {
  int status = kExitOk;
  const DeviceRecord* device = DeviceFromLine(call, status);
  if (device == nullptr) return status;
  auto image = std::make_unique<MemoryImage>();
  if (!LoadLikeOpen(call, *device, call.line.arguments[0], *image)) return kExitUsage;
  // Printed before the --expect-checksum check, so the actual checksum is shown even when it does
  // not match.
  call.out << "checksum " << Hex("0x%4.4X", image->Checksum()) << '\n'
           << "imageEnd " << Hex("0x%X", image->imageEnd) << '\n';
  if (const std::optional<std::string> expected = call.line.Value("--expect-checksum")) {
    // Accepts up to 4 hex digits; "12345" is refused, as the tests expect.
    const std::optional<uint32_t> wanted = ParseHexValue(*expected, 4);
    if (!wanted) {
      return Fail(call.err, "--expect-checksum takes a checksum of up to 4 hex digits, not \"" +
                                *expected + "\"", kExitUsage);
    }
    if (*wanted != image->Checksum()) {
      return Fail(call.err, "the checksum is " + Hex("0x%4.4X", image->Checksum()) +
                                ", not the expected " + Hex("0x%4.4X", *wanted), kExitUsage);
    }
  }
  return call.out ? kExitOk : kExitFailed;
}

int RunDump(const Invocation& call) {
  int status = kExitOk;
  uint32_t rowLimit = hexview::kMaxLength;
  if (const std::optional<std::string> rows = call.line.Value("--rows")) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(rows->c_str(), &end, 10);
    // The isdigit test on the first character refuses the blank, '+' and '-' that strtoul would
    // accept, so "-1" cannot wrap to a huge count. Zero and counts above kMaxLength are refused
    // too.
    if (rows->empty() || *end != '\0' || !std::isdigit(static_cast<unsigned char>((*rows)[0])) ||
        n == 0 || n > hexview::kMaxLength) {
      return Fail(call.err, "--rows takes a number of rows from 1, not \"" + *rows + "\"",
                  kExitUsage);
    }
    rowLimit = static_cast<uint32_t>(n);
  }
  // --rows is checked before the device and settings are looked up, so a bad count is reported
  // first.
  const DeviceRecord* device = DeviceFromLineOrSettings(call, status);
  if (device == nullptr) return status;
  auto image = std::make_unique<MemoryImage>();
  if (!LoadLikeOpen(call, *device, call.line.arguments[0], *image)) return kExitUsage;

  // The window's view: 16 bytes a row, 8 address digits; the word family's
  // bytes from word 0x1000 on, addressed by words.
  const ImageView view = image->View();
  // In word mode each address step covers 2 bytes, so addresses count words.
  const hexview::Addressing addressing{view.firstAddress, image->wordMode ? 2u : 1u, 8};
  hexview::HexSettings settings;
  settings.length = view.byteCount;
  settings.showAddress = settings.showCharacters = true;
  hexview::HexLayout layout;
  layout.Recompute(settings, {1, 1}, {});
  const uint32_t n = layout.RowLength();
  // The row count is capped by --rows; kMaxLength, the default, sets no practical cap.
  const uint32_t rows = std::min(layout.Rows(), rowLimit);
  for (uint32_t row = 0; row < rows; ++row) {
    const uint32_t start = row * n;
    // The last row may be short: with 40 bytes and 16 a row, row 2 holds the remaining 8.
    const std::span<const uint8_t> bytes(view.source + start, std::min(n, view.byteCount - start));
    const hexview::RowTexts texts = hexview::FormatRow(bytes, addressing, 0, row, n);
    // The hex column is padded to 3n-1 characters (47 for 16 bytes), so the character column lines
    // up on a short last row.
    call.out << texts.address << "  " << texts.hex << std::string(3 * n - 1 - texts.hex.size(), ' ')
             << "  " << texts.characters << '\n';
  }
  return call.out ? kExitOk : kExitFailed;
}

int RunResave(const Invocation& call) {
  int status = kExitOk;
  const DeviceRecord* device = DeviceFromLine(call, status);
  if (device == nullptr) return status;
  auto image = std::make_unique<MemoryImage>();
  if (!LoadLikeOpen(call, *device, call.line.arguments[0], *image)) return kExitUsage;
  // Written only after a load that LoadLikeOpen accepts; a failed save is reported as a usage
  // error with the writer's message.
  const SaveResult saved = WriteImageFile(*image, call.line.arguments[1]);
  if (!saved.saved) return Fail(call.err, saved.message, kExitUsage);
  return kExitOk;
}

}  // namespace inscribo::cli
