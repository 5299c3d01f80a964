/*
 * Picks the resource directory (the environment variable, the directory beside the running
 * program, or the configured path) and loads the text `<id>.hex` from it, refusing files that are
 * missing, empty, not regular or larger than 4 MiB. The build must define both directory macros,
 * or compilation stops at the #error.
 */
#include "image/resource_store.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#if !defined(INSCRIBO_RESOURCE_DIR) || !defined(INSCRIBO_RESOURCE_DIR_FROM_BIN)
#error "INSCRIBO_RESOURCE_DIR and INSCRIBO_RESOURCE_DIR_FROM_BIN must name the installed resource directory"
#endif

namespace inscribo {
namespace {

// Far above the largest image text (a full 64 KiB image is about 180 KB of
// Intel HEX, 1 MB of word S-records); a larger file is not one of ours.
constexpr std::uintmax_t kMaxResourceBytes = 4u << 20;

}  // namespace

ResourceStore ResourceStore::FromEnvironment(const std::string& fallbackDirectory) {
  const char* fromEnvironment = std::getenv("INSCRIBO_RESOURCES");
  // An empty value counts as unset, so INSCRIBO_RESOURCES= still falls back.
  if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
    return ResourceStore(fromEnvironment);
  }
  return ResourceStore(fallbackDirectory);
}

std::string ResourceStore::InstalledBeside(const std::string& programPath) {
  // The program's directory is joined with the relative macro path, and lexically_normal folds the
  // ".." steps as text without looking at the disk.
  return (std::filesystem::path(programPath).parent_path() / INSCRIBO_RESOURCE_DIR_FROM_BIN)
      .lexically_normal()
      .string();
}

const char* ResourceStore::BuiltInDirectory() {
  // The static is initialised once, on first call, and the initialisation is thread-safe, so the
  // /proc/self/exe lookup and directory check run only once per process.
  static const std::string directory = [] {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
      std::string beside = InstalledBeside(self.string());
      if (std::filesystem::is_directory(beside, ec)) return beside;
    }
    return std::string(INSCRIBO_RESOURCE_DIR);
  }();
  return directory.c_str();
}

std::optional<std::string> ResourceStore::Find(int id) const {
  // A negative id is refused before any file name is formed.
  if (id < 0) return std::nullopt;
  const std::filesystem::path path =
      std::filesystem::path(directory_) / (std::to_string(id) + ".hex");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // `ec` also catches a failed size query; the limit is 4 << 20 = 4 MiB.
  if (ec || size == 0 || size > kMaxResourceBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Guards against a read that yields nothing even though the size check saw bytes.
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace inscribo
