#include "cli/image_commands.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "cli/device_choice.h"
#include "device/device_catalogue.h"
#include "image/image_files.h"
#include "image/image_warnings.h"
#include "image/memory_image.h"

namespace inscribo::cli {
namespace {

// The device from --device, or a usage error already reported.
const DeviceRecord* DeviceFromLine(const Invocation& call, int& status) {
  const std::optional<std::string> name = call.line.Value("--device");
  if (!name) {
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
  if (!result.message.empty()) Fail(call.err, result.message, kExitUsage);
  if (!result.returnFlag) {
    const bool word = device::isWordFamily(device);
    Fail(call.err,
         "FAIL: " + path + " is named as " + (word ? "an Intel HEX" : "a .DM") + " file; " +
             device.name + " takes " + (word ? ".DM files" : "Intel HEX files"),
         kExitUsage);
    return false;
  }
  if (result.clearFilePath || result.refreshForDevice) return false;
  if (result.askFormatQuestion) {
    call.err << kProgram << ": warning: " << kHexFormatQuestion << '\n'
             << kProgram << ": warning: answered No; the loaded image is kept\n";
  }
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::string> warnings = ImageFileWarnings(text, device);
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
  call.out << "checksum " << Hex("0x%4.4X", image->Checksum()) << '\n'
           << "imageEnd " << Hex("0x%X", image->imageEnd) << '\n';
  if (const std::optional<std::string> expected = call.line.Value("--expect-checksum")) {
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

int RunResave(const Invocation& call) {
  int status = kExitOk;
  const DeviceRecord* device = DeviceFromLine(call, status);
  if (device == nullptr) return status;
  auto image = std::make_unique<MemoryImage>();
  if (!LoadLikeOpen(call, *device, call.line.arguments[0], *image)) return kExitUsage;
  const SaveResult saved = WriteImageFile(*image, call.line.arguments[1]);
  if (!saved.saved) return Fail(call.err, saved.message, kExitUsage);
  return kExitOk;
}

}  // namespace inscribo::cli
