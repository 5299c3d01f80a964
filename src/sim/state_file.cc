/*
 * Serialises a Chip to the kept-state format and back, and moves that format to and from disk.
 * EncodeChipState appends the fields and then a CRC-32 over all of them. DecodeChipState checks
 * the CRC first, reads the fields through a bounds-checked Reader, and hands them to Chip::Restore
 * only once all of them fit. LoadChipState stats, reads and decodes a file; SaveChipState writes
 * through a temporary file and a rename.
 */
#include "sim/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace inscribo::sim {
namespace {

constexpr std::string_view kMagic = "PXSIMST1";
// The largest state a chip can have: word memory plus nothing, or byte
// memory plus the information space; anything far larger is not a state.
constexpr size_t kLargestState = 1 << 20;

uint32_t Crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // Reflected bitwise CRC: 0u - (crc & 1u) is all ones when the low bit is set and zero
    // otherwise, so the polynomial is applied only then.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Little-endian: 0x12345678 is appended as 0x78 0x56 0x34 0x12.
void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFFu);
}

// Reads the fields in order; every read checks that the bytes are there.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool U32(uint32_t* value) {
    // at_ never passes the end, so the subtraction cannot wrap, and a short field fails here
    // instead of reading past the view.
    if (bytes_.size() - at_ < 4) return false;
    *value = 0;
    for (int i = 0; i < 4; ++i) {
      *value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
    }
    at_ += 4;
    return true;
  }
  bool U8(uint8_t* value) {
    if (at_ >= bytes_.size()) return false;
    *value = static_cast<uint8_t>(bytes_[at_++]);
    return true;
  }
  bool Bytes(size_t count, std::vector<uint8_t>* out) {
    if (bytes_.size() - at_ < count) return false;
    out->assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
    at_ += count;
    return true;
  }
  size_t left() const { return bytes_.size() - at_; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    // An interrupted write is retried; a zero-byte write counts as failure, so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string EncodeChipState(const Chip& chip) {
  std::string out(kMagic);
  PutU32(out, static_cast<uint32_t>(chip.row().deviceId));
  out += static_cast<char>(chip.locked() ? 1 : 0);
  PutU32(out, static_cast<uint32_t>(chip.bytes().size()));
  out.append(chip.bytes().begin(), chip.bytes().end());
  PutU32(out, static_cast<uint32_t>(chip.infoSpace().size()));
  out.append(chip.infoSpace().begin(), chip.infoSpace().end());
  PutU32(out, Crc32(out));
  return out;
}

bool DecodeChipState(std::string_view bytes, Chip& chip, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (bytes.size() < kMagic.size() + 4 || bytes.substr(0, kMagic.size()) != kMagic) {
    return fail("not a pavlix-sim state file");
  }
  // The last four bytes are the CRC, and everything before them, magic included, is what it
  // covers. A truncated file shifts that split and fails the check.
  const std::string_view body = bytes.substr(0, bytes.size() - 4);
  Reader tail(bytes.substr(body.size()));
  uint32_t crc = 0;
  tail.U32(&crc);
  if (crc != Crc32(body)) return fail("damaged (its check sum does not match)");

  Reader in(body.substr(kMagic.size()));
  uint32_t row = 0, memorySize = 0, infoSize = 0;
  uint8_t locked = 0;
  std::vector<uint8_t> memory, info;
  // Fields are read in the order EncodeChipState writes them; any byte left over, or a lock flag
  // other than 0 or 1, also rejects the file.
  if (!in.U32(&row) || !in.U8(&locked) || !in.U32(&memorySize) ||
      !in.Bytes(memorySize, &memory) || !in.U32(&infoSize) || !in.Bytes(infoSize, &info) ||
      in.left() != 0 || locked > 1) {
    return fail("damaged (its fields do not fit together)");
  }
  if (row != static_cast<uint32_t>(chip.row().deviceId)) {
    return fail("holds a chip of row " + std::to_string(row) + ", not " + chip.row().name +
                " (row " + std::to_string(chip.row().deviceId) + ")");
  }
  // Only here does the chip receive anything, after every check on the file has passed.
  if (!chip.Restore(std::move(memory), std::move(info), locked != 0)) {
    return fail("damaged (its memory sizes are not those of " + std::string(chip.row().name) +
                ")");
  }
  return true;
}

StateLoad LoadChipState(const std::string& path, Chip& chip, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "state file " + path + ": " + why;
    return StateLoad::kFailed;
  };
  // Not opened unless it is a regular file: a FIFO would wait for a writer.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return StateLoad::kMissing;
    return fail(std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  // A file larger than kLargestState (1 << 20 bytes) is refused without being opened.
  if (static_cast<uint64_t>(st.st_size) > kLargestState) return fail("not a pavlix-sim state file");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(std::strerror(errno));
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int readError = errno;
      ::close(fd);
      return fail(std::strerror(readError));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    // Reading stops once past the limit, even if the file grew after the stat.
    if (bytes.size() > kLargestState) break;
  }
  ::close(fd);
  std::string why;
  if (!DecodeChipState(bytes, chip, &why)) return fail(why);
  return StateLoad::kLoaded;
}

bool SaveChipState(const std::string& path, std::string_view encoded, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "state file " + path + ": " + why;
    return false;
  };
  const size_t slash = path.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  const bool written = WriteAll(fd, encoded) && ::fsync(fd) == 0;
  // errno is taken here, before close can overwrite it.
  const int writeError = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
    // When the write and close succeeded, the failure was the rename, whose errno is still
    // current.
    const int why = written && closed ? errno : writeError;
    ::unlink(temp.c_str());
    return fail(std::strerror(why));
  }
  const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace inscribo::sim
