#include "cli/private_settings.h"

#include <stdlib.h>

#include <filesystem>

#include "image/replace_file.h"

namespace inscribo::cli {

std::unique_ptr<PrivateSettings> PrivateSettings::Make(const std::string& source, bool mustExist,
                                                       std::string& error) {
  const FileContents original = ReadWholeFile(source);
  if (original.status == ReadStatus::kFailed ||
      (original.status == ReadStatus::kMissing && mustExist)) {
    error = "cannot read the settings file " + source;
    return nullptr;
  }
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) {
    error = "no temporary directory for the settings copy: " + ec.message();
    return nullptr;
  }
  // mkdtemp makes the directory with mode 0700.
  std::string pattern = (temp / "inscribo-cli-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a private directory in " + temp.string();
    return nullptr;
  }
  std::unique_ptr<PrivateSettings> copy(
      new PrivateSettings(pattern, pattern + "/Pavlix_Manager.ini"));
  std::string why;
  if (!ReplaceFileContents(copy->path_, original.contents, why)) {
    error = "cannot write the settings copy in " + pattern + ": " + why;
    return nullptr;  // the destructor removes the directory
  }
  return copy;
}

PrivateSettings::~PrivateSettings() { Remove(); }

void PrivateSettings::Remove() {
  if (directory_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
  directory_.clear();
}

}  // namespace inscribo::cli
