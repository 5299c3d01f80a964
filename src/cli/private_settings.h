// The settings file a command-line run works on: a private copy of the
// operator's settings file, so that the main window behaves as it always
// does (it remembers the chosen device, port, model and file, and Write
// reloads the file from recent entry 0) while the desktop's own settings
// and recent list stay as they were.
//
// Make() copies the source into a fresh directory readable by the user
// alone (mode 0700) below the temporary directory, named after the running
// process ("inscribo-cli-<pid>-XXXXXX"); the copy is removed with its
// directory when the object goes away. A run that is killed cannot remove
// it: RemoveStale() lets the next run remove the copies of processes that
// have ended. A missing source gives an empty copy (the window then takes
// its defaults), unless the source was named explicitly; a source that is
// not a regular file is refused without being opened (a FIFO would wait
// for a writer). Not shared between threads.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace inscribo::cli {

class PrivateSettings {
 public:
  // Nothing, with `error` set to a reason a user can act on, when the source
  // cannot be read or the copy cannot be made. `mustExist`: a missing source
  // is an error too.
  static std::unique_ptr<PrivateSettings> Make(const std::string& source, bool mustExist,
                                               std::string& error);
  // Removes, in `tempDir` (empty: the system's temporary directory), the
  // copies of this user whose process no longer runs. Returns how many.
  static int RemoveStale(const std::string& tempDir = {});

  ~PrivateSettings();
  PrivateSettings(const PrivateSettings&) = delete;
  PrivateSettings& operator=(const PrivateSettings&) = delete;

  // The copy's path.
  const std::string& path() const { return path_; }
  const std::string& directory() const { return directory_; }

  // Removes the copy and its directory now (also done by the destructor).
  void Remove();

 private:
  PrivateSettings(std::string directory, std::string path)
      : directory_(std::move(directory)), path_(std::move(path)) {}

  std::string directory_;
  std::string path_;
};

}  // namespace inscribo::cli
