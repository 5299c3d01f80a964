// The write operation: the write thread and the three writers that send the
// memory image to the box in framed packets (flat for byte-organised chips,
// banked for the rows that may reach the upper 64 KiB, words for the
// word-organised family), with the data-EEPROM byte command of two rows.

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/flash_thread.h"
#include "engine/text_format.h"
#include "engine/log_kind.h"
#include "image/image_layout.h"
#include "protocol/reply.h"

namespace inscribo {

namespace {

using reply_status::kAddressFailure;
using reply_status::kBlockWritten;
using reply_status::kBlockWrittenFlat;
using reply_status::kDeviceLocked;
using reply_status::kEepromByteWritten;

constexpr uint32_t kPacketTimeoutMs = 5000;
constexpr uint32_t kWordPacketTimeoutMs = 70000;
constexpr uint32_t kEepromTimeoutMs = 5000;
constexpr uint32_t kChecksumTimeoutMs = 5000;
constexpr unsigned kHighSpeedLargeBlock = 144;   // banked (bytes) and word (words) writers
constexpr uint32_t kUpperBankStart = 0x10000;

// Row numbers with their own write rules.
bool IsBankedRow(int id) { return id == 14 || id == 15 || id == 58; }
bool PausesBeforeFirstBlock(int id) {
  return id == 50 || id == 59 || id == 60 || id == 62 || id == 64;
}
bool HasEepromByteWrites(int id) { return id == 2 || id == 7; }
bool HasMtpUpgrade(int id) { return id == 52 || id == 61; }
constexpr int kRowWithOptionPacket = 58;

// The fixed packet row 58's chip takes after its image.
constexpr uint32_t kOptionPacketAddress = 0xFEF0;
constexpr uint8_t kOptionPacket[16] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0x00, 0x00, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00};

// The writers refuse to start without an image: the operator is told, the
// port released and the runner freed.
bool RefuseWithoutImage(EngineHost& host) {
  host.ShowMessage("There is not device. Please load device again", MessageButtons::Ok);
  host.Port().ReleasePort();
  host.Flags().busy = 0;
  return false;
}

// What a refused packet or EEPROM byte is reported as; `otherFormat` names
// any status without a text of its own. The word writer has no text for
// 0xFD (`addressText` false).
std::string RefusalText(uint8_t status, const char* otherFormat, bool addressText = true) {
  if (status == kAddressFailure && addressText) return "program fail,response[0xfd] address fail.";
  if (status == kDeviceLocked) return "program fail,response[0xfe] Locking.";
  return Printf(otherFormat, status);
}

bool AllBytes(const uint8_t* bytes, uint32_t count, uint8_t value) {
  return std::all_of(bytes, bytes + count, [value](uint8_t b) { return b == value; });
}

// Progress on the bar's 0..1000 scale; the writers' formula may pass 1000
// on the last block by a step, which the bar cannot show.
int Progress(uint64_t done, uint64_t total) {
  if (total == 0) return 0;
  return static_cast<int>(std::min<uint64_t>(done * 1000 / total, 1000));
}
int PacketProgress(uint64_t done, uint64_t total) {
  if (total == 0) return 0;
  return static_cast<int>(std::min<uint64_t>(done * 1000 / total + 1, 1000));
}

}  // namespace

void CFlashThread::WriteThread() {
  EngineFlags& flags = host_.Flags();
  PortAccess& port = host_.Port();
  const DeviceRecord& device = host_.Device();
  MemoryImage& image = host_.Image();

  flags.busy = 1;
  host_.EnableControls(false, kScopeOperation);
  host_.StartElapsed();

  bool ok = EnterIsp();
  if (ok && host_.Options().InfoVerify != 0) {
    InfoCheckOutcome check = FirstInfoCheck(200);
    ok = !check.declined && !check.stopped && check.lastReadOk;
  }
  if (ok && device.restoreInfo == 1) ok = WriteInfoBlock();
  if (ok) {
    // The hex view may have been edited since the load: program what it
    // shows. The word writer takes the view into the word image itself.
    if (!image.wordMode) {
      const size_t bytes = std::min<size_t>(device.deviceEnd(), kImageBytes);
      host_.TakeImageFromView(image.m_Image.data(), bytes);
    }
    ok = WriteImage();
  }

  if (ok) SetStatus(6);
  port.ReleasePort();
  flags.busy = 0;
  host_.StopElapsed();
  host_.EnableControls(true, kScopeOperation);
  host_.WriteLogLine(kLogWrite, ok ? "true" : "false");
}

bool CFlashThread::WriteImage() {
  if (host_.Image().wordMode) return WriteWords();
  if (IsBankedRow(host_.Device().deviceId)) return WriteBanked();
  return WriteFlat();
}

ReplyState CFlashThread::SendPacket(uint32_t address, std::span<const uint8_t> data,
                                    bool bytewise, int progress, unsigned blockUnits,
                                    uint32_t timeoutMs) {
  PortAccess& port = host_.Port();
  const FramedPacket packet = BuildProgramPacket(address, data);
  port.SendText(FramedPacket::head);
  for (size_t i = 0; i < 4; ++i) port.WriteRaw(&packet.body[i], 1);
  if (bytewise) {
    for (uint8_t b : data) port.WriteRaw(&b, 1);
  } else if (!data.empty()) {
    port.WriteRaw(data.data(), data.size());
  }
  host_.SetProgress(progress);
  host_.SetStatusLine(Printf("WRITE FLASH(0x%2.2X) : Address[0x%4.4X]", blockUnits,
                             static_cast<unsigned>(address)));
  // The box answers only after "#OK", so the slot is cleared just before it.
  port.ResetReply();
  port.SendText(FramedPacket::tail);
  ReplyState state = port.AwaitReply(timeoutMs);
  if (state == ReplyState::Received) TakeFrame();
  return state;
}

bool CFlashThread::WriteFlat() {
  EngineFlags& flags = host_.Flags();
  PortAccess& port = host_.Port();
  const DeviceRecord& device = host_.Device();
  MemoryImage& image = host_.Image();
  const int id = device.deviceId;

  uint32_t block = static_cast<uint32_t>(
      device::programPacketSize(device, host_.Options().mHighSpeedWrite != 0));
  if (image.imageEnd == 0) return RefuseWithoutImage(host_);
  // No block reaches past the image buffer, whatever imageEnd claims.
  const uint32_t end = std::min<uint32_t>(image.imageEnd, kImageBytes - 1);
  // Blocks of the erased value are passed over where the row allows it; on
  // the chips that erase to 0x00 a block of 0xFF is data and is sent.
  const bool skipErased = device::skipsErasedBlocks(device);
  const uint8_t erased = device::blankValue(device);

  if (PausesBeforeFirstBlock(id)) host_.Pause(std::chrono::milliseconds(1000));

  auto fail = [&] {
    FinishStep();
    port.ReleasePort();
    flags.busy = 0;
    return false;
  };

  for (uint32_t a = 0; a <= end; a += block) {
    if (EndIfStopped()) return fail();
    block = std::min(block, end - a + 1);
    if (HasEepromByteWrites(id) && a >= device.flashSize) {
      block = 1;
      if (!ProgramEepromByte(a, image.m_Image[a])) return fail();
      host_.SetProgress(Progress(a, image.imageEnd));
      continue;
    }
    const uint8_t* data = image.m_Image.data() + a;
    if (skipErased && AllBytes(data, block, erased)) {
      host_.SetProgress(Progress(a, image.imageEnd));
      continue;
    }
    ReplyState state =
        SendPacket(a, {data, block}, true, PacketProgress(uint64_t{a} + block, image.imageEnd),
                   block, kPacketTimeoutMs);
    if (state != ReplyState::Received) {
      host_.ShowMessage("cannot receive data!#1", MessageButtons::Ok);
      return fail();
    }
    const uint8_t status = ReplyStatus(frame());
    if (ReplyHoldsStatus(frame()) && (status == kBlockWritten || status == kBlockWrittenFlat)) {
      continue;
    }
    const std::string text = RefusalText(status, "program fail,response [0x%X].");
    host_.SetStatusLine(text);
    host_.ShowMessage(text, MessageButtons::Ok);
    return fail();
  }

  host_.SetStatusLine("Write code success !");
  FinishStep();
  if (HasMtpUpgrade(id)) {
    // Without its upgrade command the chip does not keep what was written.
    if (EndIfStopped()) return fail();
    port.SendText(command_.MtpUpgradeCmd());  // the box does not answer it
    host_.SetStatusLine("ZEPH120_MTP_Upgrade_Success !");
    host_.Pause(std::chrono::milliseconds(100));
    FinishStep();
  }
  return true;
}

bool CFlashThread::WriteBanked() {
  EngineFlags& flags = host_.Flags();
  PortAccess& port = host_.Port();
  const DeviceRecord& device = host_.Device();
  MemoryImage& image = host_.Image();

  uint32_t block = device.packetSize;
  if (host_.Options().mHighSpeedWrite != 0 && device.highSpeedWrite == 1) {
    block = kHighSpeedLargeBlock;
  }
  if (image.imageEnd == 0) return RefuseWithoutImage(host_);
  const uint32_t end = std::min<uint32_t>(image.imageEnd, kImageBytes - 1);
  const bool skipErased = device::skipsErasedBlocks(device);
  const uint8_t erased = device::blankValue(device);

  auto fail = [&] {
    host_.SetProgress(0);
    port.ReleasePort();
    flags.busy = 0;
    return false;
  };
  // Judges a packet's reply; false (reported) when it was refused.
  auto written = [&](ReplyState state, const char* noReplyText) {
    if (state != ReplyState::Received) {
      host_.ShowMessage(noReplyText, MessageButtons::Ok);
      return false;
    }
    const uint8_t status = ReplyStatus(frame());
    if (ReplyHoldsStatus(frame()) && status == kBlockWritten) return true;
    host_.SetStatusLine(RefusalText(status, "program fail,response8[0x%X]."));
    return false;
  };

  bool upperBank = false;
  for (uint32_t a = 0; a <= end; a += block) {
    if (!upperBank && a >= kUpperBankStart) {
      // The box reaches the upper 64 KiB only after a bank switch with the
      // target powered off; a switch that is not confirmed ends the write,
      // since the packets' 16-bit addresses would land in the lower bank.
      // A failed switch leaves the bar where the lower bank got to.
      upperBank = true;
      if (!SetStatus(6) || !SetDeviceBank2() || !SetStatus(IspEntryMode())) {
        port.ReleasePort();
        flags.busy = 0;
        return false;
      }
    }
    if (EndIfStopped()) return fail();
    block = std::min(block, end - a + 1);
    const uint8_t* data = image.m_Image.data() + a;
    if (skipErased && AllBytes(data, block, erased)) {
      host_.SetProgress(Progress(a, image.imageEnd));
      continue;
    }
    ReplyState state = SendPacket(a & 0xFFFF, {data, block}, false,
                                  PacketProgress(uint64_t{a} + block, image.imageEnd), block,
                                  kPacketTimeoutMs);
    if (!written(state, "cannot receive data!#39")) return fail();
  }

  if (device.deviceId == kRowWithOptionPacket) {
    if (EndIfStopped()) return fail();
    ReplyState state = SendPacket(kOptionPacketAddress, kOptionPacket, false, 1000,
                                  sizeof kOptionPacket, kPacketTimeoutMs);
    if (!written(state, "cannot receive data!")) return fail();
  }
  host_.SetProgress(0);
  return true;
}

bool CFlashThread::WriteWords() {
  EngineFlags& flags = host_.Flags();
  PortAccess& port = host_.Port();
  const DeviceRecord& device = host_.Device();
  MemoryImage& image = host_.Image();

  // The word family is programmed at 3.3 V whatever the voltage choice. The
  // replies are not judged, but a set-status failure has reported itself and
  // released the port, and nothing more can reach the box.
  SetStatus(6);
  if (port.portOpen != 0) SetDevice();
  if (port.portOpen != 0) SetStatus(2);
  if (port.portOpen == 0) {
    flags.busy = 0;
    return false;
  }

  // Last word address written: the device end itself, as the box's checksum
  // request names it.
  const uint32_t last = std::min<uint32_t>(device.deviceEnd(), kImageWords - 1);
  if (last >= kFirstWordAddress) {
    host_.TakeImageFromView(image.m_WordImageBytes.data() + 2 * kFirstWordAddress,
                            2 * (size_t{last} - kFirstWordAddress));
  }
  // The word values follow the bytes just taken from the view: a block
  // edited to all 0xFFFF there is not sent, and the checksum must then sum
  // it as the erased chip holds it, not as it was loaded.
  image.RebuildWordsFromBytes();

  if (image.imageEnd == 0) return RefuseWithoutImage(host_);

  uint32_t block = device.packetSize;
  if (host_.Options().mHighSpeedWrite != 0 && device.highSpeedWrite == 1) {
    block = kHighSpeedLargeBlock;
  }
  const bool brisa = std::string_view(device.name).find("Brisa6") != std::string_view::npos;
  const uint32_t timeoutMs = brisa ? kPacketTimeoutMs : kWordPacketTimeoutMs;

  auto fail = [&] {
    host_.SetProgress(0);
    port.ReleasePort();
    flags.busy = 0;
    return false;
  };

  const bool skipErased = device::skipsErasedBlocks(device);
  const uint8_t erased = device::blankValue(device);
  for (uint32_t w = kFirstWordAddress; w <= last; w += block) {
    if (EndIfStopped()) return fail();
    block = std::min(block, last - w + 1);
    const uint8_t* bytes = image.m_WordImageBytes.data() + 2 * w;
    if (skipErased && AllBytes(bytes, 2 * block, erased)) {
      host_.SetProgress(Progress(w, device.deviceEnd()));
      continue;
    }
    ReplyState state = SendPacket(w, {bytes, 2 * size_t{block}}, false,
                                  PacketProgress(uint64_t{w} + block, device.deviceEnd()),
                                  block, timeoutMs);
    for (uint32_t k = 0; k < block; ++k) {
      image.m_WordImage[w + k] = (uint32_t{bytes[2 * k]} << 8) | bytes[2 * k + 1];
    }
    if (state != ReplyState::Received) {
      host_.ShowMessage("cannot receive data!#2", MessageButtons::Ok);
      return fail();
    }
    const uint8_t status = ReplyStatus(frame());
    if (ReplyHoldsStatus(frame()) && status == kBlockWritten) continue;
    host_.SetStatusLine(RefusalText(status, "program fail,response6[0x%X].", false));
    return fail();
  }

  host_.SetStatusLine("Write code success !");

  const uint16_t localSum =
      WordChecksum(image.m_WordImage.data() + kFirstWordAddress, last - kFirstWordAddress + 1);
  if (EndIfStopped()) return fail();
  // A reply without the four digits of a sum is no answer to the request.
  if (!Request(command_.ChecksumCmd(device.deviceEnd()), kChecksumTimeoutMs, true) ||
      !ReplyHoldsChecksum(frame())) {
    host_.ShowMessage("cannot receive data!#3", MessageButtons::Ok);
    return fail();
  }
  const uint16_t boxSum = ReplyChecksum(frame());
  host_.SetStatusLine(
      Printf("%X, Get: %X", static_cast<unsigned>(localSum), static_cast<unsigned>(boxSum)));
  if (localSum != boxSum) {
    // The chip does not hold the image: the write has failed.
    host_.SetResultDisplay("FAIL");
    return fail();
  }
  host_.SetResultDisplay("PASS");
  host_.SetProgress(0);
  return true;
}

bool CFlashThread::ProgramEepromByte(uint32_t address, uint8_t value) {
  EngineFlags& flags = host_.Flags();
  PortAccess& port = host_.Port();
  if (EndIfStopped()) return false;
  const uint8_t data[] = {value};
  const bool received = Request(command_.ProgramEepromCmd(address, data), kEepromTimeoutMs);
  host_.SetStatusLine(Printf("WRITE FLASH : Address[0x%4.4X]", address));
  if (!received) {
    host_.ShowMessage("cannot receive data!#4", MessageButtons::Ok);
    port.ReleasePort();
    flags.busy = 0;
    return false;
  }
  const uint8_t status = ReplyStatus(frame());
  if (ReplyHoldsStatus(frame()) && status == kEepromByteWritten) return true;
  // A byte the box refused is not in the chip: the write cannot go on as if
  // it were.
  host_.ShowMessage(RefusalText(status, "program fail,response5[0x%X]."), MessageButtons::Ok);
  return false;
}

}  // namespace inscribo
