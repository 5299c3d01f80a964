// Whole files read at once and replaced safely: the image files that Save,
// resave and the command line's read write, and the settings file. One
// helper for both, so that every file the tool rewrites is treated alike.
//
// A replacement never weakens the file it replaces and never leaves a torn
// one: the new contents go to a temporary file beside the target, which gets
// the target's permission bits (and, where the caller may give them, its
// owner and group), is flushed to the disk and then renamed over the target
// in one step; the directory is flushed after. A reader, or the disk after a
// crash, shows either the old contents or the new.
//
// No locking here: callers that read, change and write back a file
// serialise that themselves. Safe from any thread; two writers of the same
// path race as renames do (one of the two complete files wins).
#pragma once

#include <string>
#include <string_view>

namespace inscribo {

enum class ReadStatus {
  kOk,       // `contents` holds the whole file
  kMissing,  // no file at the path (nor a dangling link's target)
  kFailed,   // the file exists but could not be read; `contents` is empty
};

struct FileContents {
  ReadStatus status = ReadStatus::kFailed;
  std::string contents;
  std::string error;  // why, when kFailed ("Permission denied", "not a regular file")
};

FileContents ReadWholeFile(const std::string& path);

// Replaces the file at `path` with `contents`:
// - a symbolic link at `path` is followed to its final target, so the link
//   stays and the target changes (a dangling link's target is created);
// - an existing target keeps its permission bits, and its owner and group
//   where the caller may set them; a new file gets the permissions any new
//   file gets (read and write for all, less the umask);
// - a target that is write-protected (no write permission bit at all, or
//   one the caller may not write) is refused, and so is one that is not a
//   regular file: replacing it would get round the protection.
// True on success. Otherwise false with a short reason in `error` ("the file
// is write-protected", "not a regular file", or the system's text such as
// "No space left on device"); the old file is then untouched and no
// temporary file is left behind.
bool ReplaceFileContents(const std::string& path, std::string_view contents,
                         std::string& error);

}  // namespace inscribo
