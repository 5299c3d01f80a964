// Verify, read-back and the mask read: the chip is read in blocks of 16
// bytes (byte-organised chips) or of 16 words / one packet of words (the
// word family) and compared with the memory image, copied into it, or, for
// the mask area, dumped into "mask.bin".

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/flash_thread.h"
#include "engine/text_format.h"
#include "engine/log_kind.h"
#include "image/image_layout.h"
#include "protocol/reply.h"

namespace inscribo {
namespace {

using std::chrono::milliseconds;

constexpr uint32_t kReadTimeoutMs = 5000;
constexpr uint32_t kBlockBytes = 16;  // bytes per read of a byte-organised chip
constexpr uint32_t kBlockWords = 16;  // words per read of the word family
constexpr uint32_t kUpperBankStart = 0x10000;
// Requests of one block of the full word comparison, refused or short
// replies included, before it gives up.
constexpr int kWordBlockAttempts = 3;
constexpr const char kMaskFileName[] = "mask.bin";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A read-range text: blanks, an optional "0x" / "0X", then hexadecimal
// digits up to the first character that is not one. No digits read as 0; a
// number too large for 32 bits reads as the largest value. The result is cut
// at `limit`, the end of the image array the range addresses.
uint32_t RangeValue(std::string_view text, uint32_t limit) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    i += 2;
  }
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    int digit = HexDigit(text[i]);
    if (digit < 0) break;
    value = std::min<uint64_t>(value * 16 + static_cast<uint64_t>(digit), UINT32_MAX);
  }
  return static_cast<uint32_t>(std::min<uint64_t>(value, limit));
}

// Progress of the block at `address` on the 0..1000 scale of the device.
int Progress(uint32_t address, uint32_t deviceEnd) {
  if (deviceEnd == 0) return 0;
  return static_cast<int>(std::min<uint64_t>(uint64_t{address} * 1000 / deviceEnd, 1000));
}

// Families whose whole range, data EEPROM included, is read with the flash
// command.
bool ReadsAllAsFlash(uint8_t family) {
  return family == 0x10 || family == 0x12 || family == 0x15 || family == kWordFamily;
}

// The read request for the 16-byte block at `address`: the flash command,
// or from the end of the flash on the EEPROM command. The byte read keeps
// the flash command there for a chip without data EEPROM; the verify does
// not.
std::string BlockReadCommand(const CIspCommand& command, const DeviceRecord& device,
                             uint32_t address, bool byteRead) {
  const bool eeprom = !ReadsAllAsFlash(device.familyCode) && address >= device.flashSize &&
                      !(byteRead && device.eepromSize == 0);
  return eeprom ? command.ReadEepromCmd(address, kBlockBytes)
                : command.ReadFlashCmd(address, kBlockBytes);
}

// True when the `count` bytes from `first` (as far as the array goes) are
// all `value`.
template <size_t N>
bool AllBytes(const std::array<uint8_t, N>& bytes, uint32_t first, uint32_t count, uint8_t value) {
  const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{first} + count, N));
  for (uint32_t a = first; a < end; ++a) {
    if (bytes[a] != value) return false;
  }
  return true;
}

bool AllWords(const std::array<uint32_t, kImageWords>& words, uint32_t first, uint32_t count,
              uint32_t value) {
  const uint32_t end =
      static_cast<uint32_t>(std::min<uint64_t>(uint64_t{first} + count, kImageWords));
  for (uint32_t w = first; w < end; ++w) {
    if (words[w] != value) return false;
  }
  return true;
}

// The reply frame's own characters, as the second message of a failed
// comparison shows them.
std::string FrameText(std::string_view frame) {
  const size_t nul = frame.find('\0');
  return std::string(nul == std::string_view::npos ? frame : frame.substr(0, nul));
}

// Copies words [first, end) of the word values into the byte form, high
// byte first.
void WordsToBytes(MemoryImage& image, uint32_t first, uint32_t end) {
  end = std::min(end, kImageWords);
  for (uint32_t w = first; w < end; ++w) {
    image.m_WordImageBytes[2 * w] = static_cast<uint8_t>(image.m_WordImage[w] >> 8);
    image.m_WordImageBytes[2 * w + 1] = static_cast<uint8_t>(image.m_WordImage[w]);
  }
}

// The mask area of a row: first address and byte count.
struct MaskRange {
  uint32_t first;
  uint32_t count;
};

MaskRange MaskRangeOf(const DeviceRecord& device) {
  if (device.deviceId == 2 || device.deviceId == 7) return {0xF800, 0x0800};
  return {0x3400, 0x0C00};
}

bool ShowsMaskAtEeprom(const DeviceRecord& device) {
  return device.deviceId == 2 || device.deviceId == 7;
}

// "mask.bin" in the current directory: each byte as "%2.2X ", a line feed
// after every 16th. False when the file cannot be written.
bool WriteMaskFile(const uint8_t* bytes, uint32_t count) {
  std::FILE* file = std::fopen(kMaskFileName, "wb");
  if (file == nullptr) return false;
  bool ok = true;
  for (uint32_t i = 0; i < count && ok; ++i) {
    ok = std::fprintf(file, "%2.2X ", static_cast<unsigned>(bytes[i])) == 3;
    if (ok && (i + 1) % 16 == 0) ok = std::fputc('\n', file) != EOF;
  }
  return std::fclose(file) == 0 && ok;
}

}  // namespace

// ---------------------------------------------------------------- verify

void CFlashThread::VerifyThread() {
  EngineFlags& flags = host_.Flags();
  PortAccess& port = host_.Port();
  flags.busy = 1;
  host_.EnableControls(false, kScopeOperation);
  host_.StartElapsed();
  const bool ok = EnterIsp() && (host_.Image().wordMode ? VerifyWords() : VerifyBytes());
  if (ok) {
    SetStatus(6);
    host_.SetResultDisplay("PASS");
    port.ReleasePort();
    host_.WriteLogLine(kLogVerify, "pass");
  } else {
    host_.SetResultDisplay("FAIL");
    port.ReleasePort();
    host_.WriteLogLine(kLogVerify, "fail");
  }
  flags.busy = 0;
  host_.EnableControls(true, kScopeOperation);
  host_.StopElapsed();
}

bool CFlashThread::VerifyBytes() {
  const DeviceRecord& device = host_.Device();
  MemoryImage& image = host_.Image();
  EngineFlags& flags = host_.Flags();
  const uint32_t deviceEnd = device.deviceEnd();
  if (device.familyCode == 0x17) host_.Pause(milliseconds(1000));
  host_.StartRefresh();
  const uint32_t start = RangeValue(host_.ReadRangeStart(), kImageBytes);
  const uint32_t end = RangeValue(host_.ReadRangeEnd(), kImageBytes);
  // The blocks the writer passes over, and only those, are not compared.
  const bool skipErased = device::skipsErasedBlocks(device);
  const uint8_t erased = device::blankValue(device);
  bool upperBankEntered = false;

  for (uint32_t a = start; a < end; a += kBlockBytes) {
    host_.SetStatusLine(Printf(" Read HEX : 0x%4.4X", a));
    if (skipErased && AllBytes(image.m_Image, a, kBlockBytes, erased)) {
      host_.SetProgress(Progress(a, deviceEnd));
      continue;
    }
    // Above 64 KiB the chip is set up again before the first read there.
    if (a >= kUpperBankStart && !upperBankEntered) {
      upperBankEntered = true;
      if (!SetStatus(6) || !SetDevice() || !SetStatus(IspEntryMode())) {
        host_.Port().ReleasePort();
        flags.busy = 0;
        return false;
      }
      host_.StartRefresh();
    }
    if (EndIfStopped()) return false;
    const std::string request = a >= kUpperBankStart && a < deviceEnd
                                    ? command_.ReadFlashCmd(a - kUpperBankStart, kBlockBytes)
                                    : BlockReadCommand(command_, device, a, false);
    if (!Request(request, kReadTimeoutMs)) {
      host_.ShowMessage("cannot receive data!#11", MessageButtons::Ok);
      FinishStep();
      return false;
    }
    const uint8_t status = ReplyStatus(frame());
    if ((status != reply_status::kFlashData && status != reply_status::kEepromData) ||
        !ReplyHoldsData(frame(), kBlockBytes)) {
      host_.SetStatusLine("Verify Fail");
      host_.ShowMessage("Verify FAIL, check connection", MessageButtons::Ok);
      FinishStep();
      return false;
    }
    for (uint32_t i = 0; i < kBlockBytes && a + i < end; ++i) {
      const uint8_t chip = ReplyDataByte(frame(), i);
      const uint8_t expected = image.m_Image[a + i];
      if (chip != expected) {
        host_.ShowMessage(
            Printf("verify fail at address = 0x%X \nMangaer data = 0x%X\nTarget "
                   "data = 0x%X",
                   a + i, static_cast<unsigned>(expected), static_cast<unsigned>(chip)),
            MessageButtons::Ok);
        host_.ShowMessage(FrameText(frame()), MessageButtons::Ok);
        FinishStep();
        return false;
      }
    }
    host_.SetProgress(Progress(a, deviceEnd));
  }
  host_.SetStatusLine("Verify success !");
  host_.Pause(milliseconds(1000));
  FinishStep();
  return true;
}

bool CFlashThread::VerifyWords() {
  const DeviceRecord& device = host_.Device();
  MemoryImage& image = host_.Image();
  const uint32_t deviceEnd = device.deviceEnd();

  if (std::string_view(device.name).find("Brisa6") == std::string_view::npos) {
    // Checksum comparison over the device's words, as the word writer sums
    // them: 0x1000 up to and including the word at the device end.
    const uint32_t last = std::min(deviceEnd, kImageWords - 1);
    host_.SetStatusLine("Getting Check Sum");
    if (EndIfStopped()) return false;
    // A reply without the four digits of a sum is no answer to the request.
    if (!Request(command_.ChecksumCmd(last), kReadTimeoutMs) || !ReplyHoldsHexAt(frame(), 1) ||
        !ReplyHoldsHexAt(frame(), 3)) {
      host_.ShowMessage("cannot receive data!#12", MessageButtons::Ok);
      FinishStep();
      return false;
    }
    const unsigned received = ReplyHexAt(frame(), 1) * 256u + ReplyHexAt(frame(), 3);
    const unsigned local =
        last >= kFirstWordAddress
            ? WordChecksum(&image.m_WordImage[kFirstWordAddress], last - kFirstWordAddress + 1)
            : 0;
    if (received != local) {
      host_.SetStatusLine("Verify Fail !");
      host_.ShowMessage(Printf("Verify Fail: chkSum: %X, received: %X", local, received),
                        MessageButtons::Ok);
      FinishStep();
      return false;
    }
    host_.SetProgress(1000);
    host_.SetStatusLine("Verify success !");
    host_.Pause(milliseconds(1000));
    FinishStep();
    return true;
  }

  // Full comparison, one packet of words per request; the range end is
  // included.
  host_.StartRefresh();
  const uint32_t start = RangeValue(host_.ReadRangeStart(), kImageWords - 1);
  const uint32_t end = RangeValue(host_.ReadRangeEnd(), kImageWords - 1);
  const uint32_t block = device.packetSize;
  const bool skipErased = device::skipsErasedBlocks(device);
  const uint32_t erasedWord = device::blankValue(device) * 0x0101u;
  int attempts = 0;  // requests of the current block so far

  for (uint32_t w = start; w <= end;) {
    host_.SetStatusLine(Printf(" Read DM : 0x%4.4X", w));
    // Blocks without data, and blocks beyond the device, which the box
    // cannot read, are passed over.
    if ((skipErased && AllWords(image.m_WordImage, w, block, erasedWord)) || w >= deviceEnd) {
      host_.SetProgress(Progress(w, deviceEnd));
      w += block;
      continue;
    }
    if (EndIfStopped()) return false;
    if (!Request(command_.ReadFlashCmd(w, block), kReadTimeoutMs)) {
      host_.ShowMessage("cannot receive data!#12", MessageButtons::Ok);
      FinishStep();
      return false;
    }
    ++attempts;
    // A refused or short reply is asked for again, the first block of the
    // range like every other: no block is passed over uncompared.
    if (ReplyStatus(frame()) != reply_status::kFlashData || !ReplyHoldsData(frame(), 2 * block)) {
      if (attempts < kWordBlockAttempts) continue;  // ask for the same block again
      host_.SetStatusLine("Verify Fail");
      host_.ShowMessage("Verify FAIL, check connection", MessageButtons::Ok);
      FinishStep();
      return false;
    }
    for (uint32_t k = 0; k < block && w + k < end; ++k) {
      const unsigned chip =
          ReplyDataByte(frame(), 2 * k) * 256u + ReplyDataByte(frame(), 2 * k + 1);
      const unsigned expected = image.m_WordImage[w + k];
      if (chip != expected) {
        host_.ShowMessage(
            Printf("verify fail at address[0x%X],buff[0x%X]!=data[0x%X]", w + k, expected, chip),
            MessageButtons::Ok);
        host_.ShowMessage(FrameText(frame()), MessageButtons::Ok);
        FinishStep();
        return false;
      }
    }
    host_.SetProgress(Progress(w, deviceEnd));
    attempts = 0;
    w += block;
  }
  host_.SetStatusLine("Verify success !");
  host_.Pause(milliseconds(1000));
  FinishStep();
  return true;
}

// ---------------------------------------------------------------- read

void CFlashThread::ReadThread() {
  EngineFlags& flags = host_.Flags();
  PortAccess& port = host_.Port();
  flags.busy = 1;
  host_.EnableControls(false, kScopeOperation);
  host_.StartElapsed();
  const bool ok = EnterIsp() && (host_.Image().wordMode ? ReadImageWords() : ReadImageBytes());
  if (ok) {
    SetStatus(6);
    port.ReleasePort();
    host_.SetResultDisplay("PASS");
    host_.ShowChecksum();
    host_.StopElapsed();
    flags.busy = 0;
    host_.WriteLogLine(kLogRead, "pass");
  } else {
    port.ReleasePort();
    flags.busy = 0;
    host_.StopElapsed();
    host_.SetResultDisplay("FAIL");
    host_.WriteLogLine(kLogRead, "fail");
  }
  host_.EnableControls(true, kScopeOperation);
}

bool CFlashThread::ReadImageBytes() {
  const DeviceRecord& device = host_.Device();
  MemoryImage& image = host_.Image();
  const uint32_t deviceEnd = device.deviceEnd();
  const uint32_t shown = std::min(deviceEnd, kImageBytes);
  host_.StartRefresh();
  const uint32_t start = RangeValue(host_.ReadRangeStart(), kImageBytes);
  const uint32_t end = RangeValue(host_.ReadRangeEnd(), kImageBytes);
  image.imageEnd = deviceEnd - 1;

  for (uint32_t a = start; a < end; a += kBlockBytes) {
    if (EndIfStopped()) {
      // Stop keeps what was read, to look at: the image ends where reading
      // stopped. The read itself is not complete, so it fails.
      image.imageEnd = a;
      host_.ShowImage(0, image.m_Image.data(), shown);
      return false;
    }
    if (!Request(BlockReadCommand(command_, device, a, true), kReadTimeoutMs, true)) {
      host_.ShowMessage("cannot receive data!#15", MessageButtons::Ok);
      FinishStep();
      return false;
    }
    const uint8_t status = ReplyStatus(frame());
    if ((status != reply_status::kFlashData && status != reply_status::kEepromData) ||
        !ReplyHoldsData(frame(), kBlockBytes)) {
      std::string text;
      if (status == reply_status::kDeviceLocked) {
        text = Printf("read fail at address[0x%X],response[0xfe] Locking", a);
      } else if (status == reply_status::kCommandFailed) {
        text = Printf("read fail at address[0x%X],response[0xff] Command fail", a);
      } else {
        text =
            Printf("read fail at address[0x%X],response[0x%X]", a, static_cast<unsigned>(status));
      }
      host_.ShowMessage(text, MessageButtons::Ok);
      FinishStep();
      return false;
    }
    for (uint32_t i = 0; i < kBlockBytes && a + i < kImageBytes; ++i) {
      image.m_Image[a + i] = ReplyDataByte(frame(), i);
    }
    host_.SetProgress(Progress(a, deviceEnd));
  }
  host_.ShowImage(0, image.m_Image.data(), shown);
  FinishStep();
  return true;
}

bool CFlashThread::ReadImageWords() {
  const DeviceRecord& device = host_.Device();
  MemoryImage& image = host_.Image();
  const uint32_t deviceEnd = device.deviceEnd();
  const uint32_t wordEnd = std::min(deviceEnd, kImageWords);
  host_.StartRefresh();
  const uint32_t start = RangeValue(host_.ReadRangeStart(), kImageWords);
  const uint32_t end = RangeValue(host_.ReadRangeEnd(), kImageWords);
  for (uint32_t w = kFirstWordAddress; w < kImageWords; ++w) image.StoreWord(w, kBlankWord);
  image.imageEnd = device.flashSize;
  bool stopped = false;

  for (uint32_t w = start; w < end && w < deviceEnd; w += kBlockWords) {
    if (EndIfStopped()) {
      // Stop keeps what was read, to look at: the image ends where reading
      // stopped. The read itself is not complete, so it fails.
      image.imageEnd = w;
      stopped = true;
      break;
    }
    if (!Request(command_.ReadFlashCmd(w, kBlockWords), kReadTimeoutMs, true)) {
      host_.ShowMessage("cannot receive data!#17", MessageButtons::Ok);
      FinishStep();
      return false;
    }
    const uint8_t status = ReplyStatus(frame());
    if (status != reply_status::kFlashData || !ReplyHoldsData(frame(), 2 * kBlockWords)) {
      host_.ShowMessage(
          Printf("read fail at address[0x%X],response[0x%X]", w, static_cast<unsigned>(status)),
          MessageButtons::Ok);
      FinishStep();
      WordsToBytes(image, start, end);
      return false;
    }
    // Only words inside the range are taken, so every word outside it stays
    // blank.
    for (uint32_t k = 0; k < kBlockWords && w + k < end; ++k) {
      image.m_WordImage[w + k] =
          ReplyDataByte(frame(), 2 * k) * 256u + ReplyDataByte(frame(), 2 * k + 1);
    }
    host_.SetProgress(Progress(w, deviceEnd));
  }
  WordsToBytes(image, start, end);
  const uint32_t shownWords = wordEnd > kFirstWordAddress ? wordEnd - kFirstWordAddress : 0;
  host_.ShowImage(kFirstWordAddress, &image.m_WordImageBytes[2 * kFirstWordAddress], shownWords);
  FinishStep();
  return !stopped;
}

// ---------------------------------------------------------------- mask read

void CFlashThread::MaskReadThread() {
  EngineFlags& flags = host_.Flags();
  flags.busy = 1;
  // The mask read never succeeds as a step, so the target stays powered.
  if (EnterIsp()) ReadMask();
  host_.Port().ReleasePort();
  flags.busy = 0;
  host_.EnableControls(true, kScopeAll);
}

bool CFlashThread::ReadMask() {
  const DeviceRecord& device = host_.Device();
  MemoryImage& image = host_.Image();
  const uint32_t deviceEnd = device.deviceEnd();
  const MaskRange range = MaskRangeOf(device);
  host_.StartRefresh();

  for (uint32_t a = range.first; a < range.first + range.count; ++a) {
    if (EndIfStopped()) {
      host_.ShowImage(device.flashSize, &image.m_Image[device.flashSize], device.eepromSize);
      return false;
    }
    // The status field carries the mask byte: a reply without one is none.
    if (!Request(command_.ReadMaskCmd(a), kReadTimeoutMs, true) || !ReplyHoldsStatus(frame())) {
      host_.ShowMessage("cannot receive data!#16", MessageButtons::Ok);
      FinishStep();
      return false;
    }
    image.m_Image[a - range.first] = ReplyStatus(frame());
    host_.SetProgress(Progress(a, deviceEnd));
  }
  if (!WriteMaskFile(image.m_Image.data(), range.count)) {
    host_.ShowMessage(std::string("cannot write ") + kMaskFileName, MessageButtons::Ok);
  }
  if (ShowsMaskAtEeprom(device)) {
    host_.ShowImage(device.flashSize, image.m_Image.data(), device.eepromSize);
  }
  FinishStep();
  return false;
}

}  // namespace inscribo
