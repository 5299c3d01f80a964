// The built-in "HEX" resources (calibration programs, box firmware images):
// the text of resource `id` is the file `<id>.hex` in one resource directory.
// None are shipped with the tool; without the file nothing is loaded.
//
// The directory is fixed when the store is made: `$INSCRIBO_RESOURCES` when it
// is set and not empty, else the directory the program was built with
// (FromEnvironment), or any directory a caller names (tests).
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
  // The installed resource directory the library was built with.
  static const char* BuiltInDirectory();

  const std::string& directory() const { return directory_; }
  // The text of resource `id`, or nothing when the file is missing, empty,
  // not a regular file, or larger than any image text (4 MiB).
  std::optional<std::string> Find(int id) const;

 private:
  std::string directory_;
};

}  // namespace inscribo
