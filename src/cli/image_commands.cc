#include "cli/image_commands.h"

#include <cstdio>
#include <memory>

#include "device/device_catalogue.h"
#include "image/image_files.h"
#include "image/memory_image.h"

namespace inscribo::cli {
namespace {

// The selected device from --device, or a usage error already reported.
const DeviceRecord* DeviceFromLine(const Invocation& call, int& status) {
  const std::optional<std::string> name = call.line.Value("--device");
  if (!name) {
    status = Fail(call.err, call.line.command + " needs --device NAME", kExitUsage);
    return nullptr;
  }
  const std::optional<int> row = device::findByName(*name);
  if (!row) {
    status = Fail(call.err,
                  "unknown device \"" + *name +
                      "\" (names are case-sensitive; 'inscribo-cli devices' lists them)",
                  kExitUsage);
    return nullptr;
  }
  return &device::row(*row);
}

// Loads `path` for `device` as the Open command does and reports what the
// window would show. True when the image holds the file.
bool LoadLikeOpen(const Invocation& call, const DeviceRecord& device, const std::string& path,
                  MemoryImage& image) {
  ImageLoadSettings settings;
  settings.initialised = true;
  settings.hexFormatCheck = call.line.Has("--format-check");
  // One command line is one run: its own once-per-run warning.
  FormatWarningOnce warning;
  const LoadResult result = LoadCurrentFile(image, device, path, settings, warning);
  if (!result.message.empty()) Fail(call.err, result.message, kExitFailed);
  if (!result.returnFlag) {
    const bool word = device::isWordFamily(device);
    Fail(call.err,
         "FAIL: " + path + " is named as " + (word ? "an Intel HEX" : "a .DM") + " file; " +
             device.name + " takes " + (word ? ".DM files" : "Intel HEX files"),
         kExitFailed);
    return false;
  }
  if (result.clearFilePath || result.refreshForDevice) return false;
  if (result.askFormatQuestion) {
    call.err << kProgram << ": warning: " << kHexFormatQuestion << '\n'
             << kProgram << ": warning: answered No; the loaded image is kept\n";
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
  if (!LoadLikeOpen(call, *device, call.line.arguments[0], *image)) return kExitFailed;
  call.out << "checksum " << Hex("0x%4.4X", image->Checksum()) << '\n'
           << "imageEnd " << Hex("0x%X", image->imageEnd) << '\n';
  return call.out ? kExitOk : kExitFailed;
}

int RunResave(const Invocation& call) {
  int status = kExitOk;
  const DeviceRecord* device = DeviceFromLine(call, status);
  if (device == nullptr) return status;
  auto image = std::make_unique<MemoryImage>();
  if (!LoadLikeOpen(call, *device, call.line.arguments[0], *image)) return kExitFailed;
  const SaveResult saved = WriteImageFile(*image, call.line.arguments[1]);
  if (!saved.saved) return Fail(call.err, saved.message, kExitFailed);
  return kExitOk;
}

}  // namespace inscribo::cli
