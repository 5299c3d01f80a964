// Whole-file reading and crash-safe replacement of small files (the settings
// file). Replacement writes a temporary file in the same directory, flushes it
// to the disk and renames it over the target, so that a reader, or the file
// after a crash, shows either the old contents or the new, never a mixture.
//
// No locking here: callers that read, change and write back a file serialise
// that themselves. Safe to call from any thread for different files.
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
};

FileContents ReadWholeFile(const std::string& path);

// Replaces the file at `path` with `contents`. A symbolic link at `path` is
// followed, so the link stays and its target changes. An existing file keeps
// its permission bits; a new one is created readable and writable by its
// owner only. Returns false when anything failed; then the old file is
// untouched and no temporary file is left behind.
bool ReplaceFileAtomically(const std::string& path, std::string_view contents);

}  // namespace inscribo
