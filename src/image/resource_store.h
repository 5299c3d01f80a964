// The built-in "HEX" resources (calibration programs, box firmware images):
// the text of resource `id` is the file `<id>.hex` in one resource directory.
// None are shipped with the tool; without the file nothing is loaded.
//
// The directory is fixed when the store is made: `$INSCRIBO_RESOURCES` when it
// is set and not empty, else the installed one (FromEnvironment with
// BuiltInDirectory()), or any directory a caller names (tests).
//
// Immutable after construction; safe from any thread.
#pragma once

#include <optional>
#include <string>

namespace inscribo {

class ResourceStore {
 public:
  explicit ResourceStore(std::string directory) : directory_(std::move(directory)) {}

  // $INSCRIBO_RESOURCES if set and not empty, else `fallbackDirectory`.
  static ResourceStore FromEnvironment(const std::string& fallbackDirectory);
  // The installed resource directory: the one beside the running program
  // (InstalledBeside), when it is there, so that an installed tree works
  // wherever it was put; else the one the program was configured for.
  static const char* BuiltInDirectory();
  // Where the install puts the resource directory for a program installed
  // as `programPath`: "/usr/bin/inscribo" gives "/usr/share/inscribo/hex".
  static std::string InstalledBeside(const std::string& programPath);

  const std::string& directory() const { return directory_; }
  // The text of resource `id`, or nothing when the file is missing, empty,
  // not a regular file, or larger than any image text (4 MiB).
  std::optional<std::string> Find(int id) const;

 private:
  std::string directory_;
};

}  // namespace inscribo
