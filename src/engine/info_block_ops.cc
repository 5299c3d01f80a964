// The runner's side of the information block: the plain read used by the
// checks around erase and write, the write-back of `infoBytes` with the
// per-row presets and write plans, and the erase-and-packet write of the
// word-organised family.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/flash_thread.h"
#include "engine/text_format.h"
#include "protocol/reply.h"

namespace inscribo {
namespace {

constexpr uint32_t kInfoTimeoutMs = 5000;
constexpr uint8_t kWordFamilyCode = 0x16;

// One information write of a plan: where, what, the number a missing reply
// reports, whether the reply's status is judged, and the address the
// failure messages name.
struct InfoWrite {
  uint32_t address;
  uint8_t value;
  int timeoutNumber;
  bool judged;
  uint32_t shownAddress;
};

class PlanBuilder {
 public:
  PlanBuilder(const std::array<uint8_t, 16>& bytes, bool byAddress)
      : bytes_(bytes), byAddress_(byAddress) {}

  // The next value: in order the k-th write takes byte k, by address the
  // write to address a takes byte a. Bytes beyond the 16 held are never
  // reached by the catalogue's blocks; were they, the erased value is sent
  // rather than memory beyond the copy.
  uint8_t Next(uint32_t address) {
    size_t index = byAddress_ ? address : taken_;
    ++taken_;
    return index < bytes_.size() ? bytes_[index] : 0xFF;
  }

  void Range(uint32_t first, uint32_t last, int number) {
    for (uint32_t a = first; a <= last; ++a) Add(a, Next(a), number);
  }

  // start..end, continuing at end - 7 once start + 8 is reached when the
  // block is longer than 16 bytes: its first and last eight bytes.
  void SkipRange(uint32_t start, uint32_t end, int number) {
    for (uint32_t a = start; a <= end; ++a) {
      if (end - start > 15 && a == start + 8) a = end - 7;
      Add(a, Next(a), number);
    }
  }

  void Add(uint32_t address, uint8_t value, int number, bool judged = true) {
    plan_.push_back({address, value, number, judged, address});
  }

  std::vector<InfoWrite>& plan() { return plan_; }

 private:
  const std::array<uint8_t, 16>& bytes_;
  bool byAddress_;
  size_t taken_ = 0;
  std::vector<InfoWrite> plan_;
};

// The presets some rows put into the block before it is written, and
// whether their values are taken by address.
bool ApplyPresets(int deviceId, std::array<uint8_t, 16>& bytes) {
  static constexpr uint8_t kRow2[8] = {0xC7, 0x00, 0x3F, 0x09, 0x00, 0x7F, 0x38, 0x01};
  static constexpr uint8_t kRows7And38[8] = {0x78, 0x00, 0xC0, 0xD4, 0x01, 0xFF, 0xFF, 0xFF};
  switch (deviceId) {
    case 2:
      std::copy(std::begin(kRow2), std::end(kRow2), bytes.begin() + 8);
      return true;
    case 7:
    case 38:
      bytes[7] = 0xFF;
      std::copy(std::begin(kRows7And38), std::end(kRows7And38), bytes.begin() + 8);
      return true;
    case 32:
      bytes[0] = 0x00;
      return false;
    default:
      return false;
  }
}

std::vector<InfoWrite> WritePlan(const DeviceRecord& device, const std::array<uint8_t, 16>& bytes,
                                 bool byAddress,
                                 const std::optional<std::array<uint8_t, 11>>& optionBytes) {
  PlanBuilder b(bytes, byAddress);
  const uint32_t start = device.familyCode == 0x10 ? 1 : device.infoStart;
  const uint32_t end = device.infoEnd;
  if (device.deviceId == 41) {
    b.Range(0xFF00, 0xFF03, 19);
    b.Range(0xFF80, 0xFF87, 20);
    b.Range(0xFFFC, 0xFFFF, 21);
  } else if (device.deviceId == 14) {
    b.SkipRange(start, end, 22);
  } else if (device.deviceId == 52 || device.deviceId == 61) {
    b.Range(0x00, 0x07, 23);
    b.Range(0x38, 0x3F, 41);
  } else if (device.familyCode == 0x20) {
    // The trim byte goes to 0x16 and its complement to 0x17.
    b.Range(0x00, 0x07, 23);
    b.Range(0x10, 0x15, 23);
    b.Add(0x16, bytes[14], 41);
    b.Add(0x17, static_cast<uint8_t>(bytes[14] ^ 0xFF), 41);
  } else if (device.familyCode == 0x21) {
    // Only what was read from the chip is written back to its option bytes.
    if (optionBytes) {
      for (size_t i = 0; i < optionAddresses.size(); ++i) {
        b.Add(optionAddresses[i], (*optionBytes)[i], 23, /*judged=*/false);
      }
    }
    for (uint32_t a = 0x00; a <= 0x07; ++a) b.Add(a, bytes[a], 23);
    for (uint32_t a = 0x10; a <= 0x13; ++a) b.Add(a, bytes[a - 0x10 + 8], 23);
    b.Add(0x100, bytes[15], 41);
    b.plan().back().shownAddress = 0xF;
  } else if (device.familyCode == 0x18) {
    b.Range(0x00, 0x0F, 23);
  } else {
    b.SkipRange(start, end, 42);
  }
  return std::move(b.plan());
}

}  // namespace

bool CFlashThread::ReadInfoBlock() {
  const DeviceRecord& device = host_.Device();
  size_t count = 0;
  uint32_t addr = device.infoStart;
  while (addr <= device.infoEnd && count < infoBytes.size()) {
    if (count == 8) addr = device.infoEnd - 7;
    if (EndIfStopped()) return false;
    if (!Request(command_.ReadIfCmd(addr), kInfoTimeoutMs, /*show=*/true)) {
      host_.ShowMessage("cannot receive data!#18", MessageButtons::Ok);
      return false;
    }
    uint8_t status = ReplyStatus(frame());
    if (status != reply_status::kInfoByte || !ReplyHoldsData(frame(), 1)) {
      host_.ShowMessage(Printf("fail response[0x%X]", status), MessageButtons::Ok);
      return false;
    }
    infoBytes[count] = ReplyDataByte(frame(), 0);
    ++count;
    ++addr;
  }
  return true;
}

bool CFlashThread::WriteInfoBlock() {
  const DeviceRecord& device = host_.Device();
  const bool byAddress = ApplyPresets(device.deviceId, infoBytes);
  const std::vector<InfoWrite> plan = WritePlan(device, infoBytes, byAddress, optionBytes);

  host_.StartRefresh();
  for (const InfoWrite& w : plan) {
    if (EndIfStopped()) return false;
    const bool received = Request(command_.WriteIfCmd(device.infoProgramTime, w.address, w.value),
                                  kInfoTimeoutMs, /*show=*/true);
    // A judged write's reply must hold its status: without one it is no
    // answer, which the step reports as it reports a missing reply.
    if (!received || (w.judged && !ReplyHoldsStatus(frame()))) {
      host_.StopRefresh();
      host_.ShowMessage(Printf("cannot receive data!#%u", static_cast<unsigned>(w.timeoutNumber)),
                        MessageButtons::Ok);
      return false;
    }
    if (!w.judged) continue;
    uint8_t status = ReplyStatus(frame());
    const char* failure = nullptr;
    if (status == reply_status::kProgramTimeFailure) failure = "program time addr[0x%X] fail";
    if (status == reply_status::kAddressFailure) failure = "address addr[0x%X] fail";
    if (failure) {
      host_.StopRefresh();
      host_.ShowMessage(Printf(failure, w.shownAddress), MessageButtons::Ok);
      return false;
    }
  }
  host_.StopRefresh();
  return true;
}

bool CFlashThread::WriteWordInfoBlock() {
  const DeviceRecord& device = host_.Device();
  PortAccess& port = host_.Port();
  // One word per information byte; every word-family row holds 16.
  const size_t n = std::min<size_t>(device.packetSize, infoBytes.size());

  // The block is rewritten at 3.3 V whatever the voltage choice.
  SetStatus(6);
  SetStatus(2);

  host_.SetStatusLine("Info Erase ");
  // The information range itself: the chip-erase form of the erase text
  // belongs to the chip erase, never to the information block.
  std::atomic<int> noChipErase{0};
  const std::string erase =
      command_.EraseChipCmd(device.infoStart, device.infoEnd, device.deviceId, noChipErase);
  if (EndIfStopped()) return false;
  if (!Request(erase, device.eraseTimeoutMs) || !ReplyHoldsStatus(frame()) ||
      ReplyStatus(frame()) != device.eraseOkStatus) {
    host_.ShowMessage("Cannot erase information section", MessageButtons::Ok);
    return false;
  }
  host_.SetStatusLine("Erase Success!");

  std::vector<uint8_t> words;
  words.reserve(2 * n);
  for (size_t k = 0; k < n; ++k) {
    words.push_back(0xFF);
    words.push_back(infoBytes[k]);
  }
  FramedPacket packet = BuildProgramPacket(device.infoStart, words);
  if (EndIfStopped()) return false;
  port.SendText(FramedPacket::head);
  port.WriteRaw(packet.body.data(), packet.body.size());
  if (!Request(std::string(FramedPacket::tail), kInfoTimeoutMs)) {
    host_.ShowMessage("cannot receive data!#43", MessageButtons::Ok);
    return false;
  }
  host_.SetStatusLine("Info Write Success.... !! ");
  host_.Pause(std::chrono::milliseconds(100));
  return true;
}

}  // namespace inscribo
