// The three chip operations that need no image: the blank check (reads the
// whole chip and judges every byte against the erased value), the erase (with
// the chip-erase variants and the per-model extra ranges) and the lock (the
// protection write). Each runs on its own operation thread; the steps
// BlankBytes, BlankWords, EraseChip and LockChip are also chained by the Auto
// sequence and the ring calibration.
#include <cstdio>
#include <string>

#include "engine/flash_thread.h"
#include "engine/text_format.h"
#include "engine/log_kind.h"
#include "protocol/reply.h"

namespace inscribo {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kBlankBlock = 16;        // bytes (or words) per blank-check read
constexpr uint32_t kReadTimeoutMs = 5000;
constexpr uint32_t kLockTimeoutMs = 5000;
constexpr uint32_t kWordCodeStart = 0x1000;  // first word of the word family's code area

// Models that need their 0x8000-0x8400 area erased before the main erase.
bool NeedsPreErase(int deviceId) {
  return deviceId == 48 || deviceId == 49 || deviceId == 55 || deviceId == 63;
}

// Models with a separate whole-chip erase command used by Erase Chip.
bool HasAllErase(int deviceId) { return deviceId == 65 || deviceId == 67; }

// The model whose option area at 0xFEF0-0xFEFF is erased after the main erase.
constexpr int kOptionAreaModel = 58;
constexpr uint32_t kOptionAreaFirst = 0xFEF0;
constexpr uint32_t kOptionAreaLast = 0xFEFF;

}  // namespace

void CFlashThread::BlankThread() {
  EngineFlags& flags = host_.Flags();
  PortAccess& port = host_.Port();
  flags.busy = 1;
  host_.EnableControls(false, kScopeOperation);
  const char* result = "fail";
  if (SetDevice() && SetStatus(IspEntryMode())) {
    bool blank = device::isWordFamily(host_.Device()) ? BlankWords() : BlankBytes();
    if (blank) {
      SetStatus(6);
      result = "pass";
    }
  }
  port.ReleasePort();
  flags.busy = 0;
  host_.EnableControls(true, kScopeOperation);
  host_.WriteLogLine(kLogBlank, result);
}

bool CFlashThread::BlankBytes() {
  const DeviceRecord& device = host_.Device();
  host_.StartRefresh();
  const uint32_t flashSize = device.flashSize;
  const uint32_t total = device.deviceEnd();
  // The row's erased value, in the code and the data-EEPROM area alike.
  const uint8_t erased = device::blankValue(device);

  for (uint32_t a = 0; a < total; a += kBlankBlock) {
    if (EndIfStopped()) return false;
    const bool codeArea = a < flashSize;
    std::string text;
    if (codeArea) {
      // The flash command carries a 16-bit address; the upper bank is
      // addressed relative to 0x10000.
      text = command_.ReadFlashCmd(a > 0xFFFF ? a - 0x10000 : a, kBlankBlock);
    } else {
      text = command_.ReadEepromCmd(a, kBlankBlock);
    }
    if (!Request(text, kReadTimeoutMs, true)) {
      host_.ShowMessage("cannot receive data!#9", MessageButtons::Ok);
      FinishStep();
      return false;
    }
    const uint8_t status = ReplyStatus(frame());
    if (status == reply_status::kDeviceLocked) {
      host_.ShowMessage(Printf("read fail at address[0x%X] response[0xfe] Locking.", a),
                        MessageButtons::Ok);
      FinishStep();
      return false;
    }
    // A reply short of the block's 16 bytes is a failed read, not the block.
    const bool whole = ReplyHoldsData(frame(), kBlankBlock);
    const char* blankFail = nullptr;
    if (whole && status == reply_status::kFlashData && codeArea) {
      blankFail = "blank fail at address[0x%X] response[0x84] data[0x%X].";
    } else if (whole && status == reply_status::kEepromData && !codeArea) {
      blankFail = "blank fail at address[0x%X] response[0x87] data[0x%X].";
    }
    if (blankFail == nullptr) {
      host_.ShowMessage(Printf("read fail at address[0x%X] response[0x%X].", a, status),
                        MessageButtons::Ok);
      FinishStep();
      return false;
    }
    // Every byte of the block is judged, in the data-EEPROM area as well.
    for (uint32_t i = 0; i < kBlankBlock; ++i) {
      const uint8_t value = ReplyDataByte(frame(), i);
      if (value != erased) {
        host_.ShowMessage(Printf(blankFail, a, value), MessageButtons::Ok);
        FinishStep();
        return false;
      }
    }
    host_.SetProgress(static_cast<int>(uint64_t{a} * 1000 / total));
  }
  host_.SetStatusLine("Blank test success !");
  host_.Pause(1000ms);
  FinishStep();
  return true;
}

bool CFlashThread::BlankWords() {
  const DeviceRecord& device = host_.Device();
  host_.StartRefresh();
  const uint32_t total = device.deviceEnd();
  const uint8_t erased = device::blankValue(device);

  for (uint32_t w = kWordCodeStart; w < total; w += kBlankBlock) {
    if (EndIfStopped()) return false;
    if (!Request(command_.ReadFlashCmd(w, kBlankBlock), kReadTimeoutMs, true)) {
      host_.ShowMessage("cannot receive data!#9", MessageButtons::Ok);
      FinishStep();
      return false;
    }
    const uint8_t status = ReplyStatus(frame());
    if (status == reply_status::kDeviceLocked) {
      host_.ShowMessage(Printf("read fail at address[0x%X] response[0xfe] Locking.", w),
                        MessageButtons::Ok);
      FinishStep();
      return false;
    }
    if (status != reply_status::kFlashData || !ReplyHoldsData(frame(), 2 * kBlankBlock)) {
      host_.ShowMessage(Printf("read fail at address[0x%X] response[0x%X].", w, status),
                        MessageButtons::Ok);
      FinishStep();
      return false;
    }
    // 16 words, each high byte then low byte; both bytes of an erased word
    // hold the erased value.
    for (uint32_t i = 0; i < 2 * kBlankBlock; ++i) {
      const uint8_t value = ReplyDataByte(frame(), i);
      if (value != erased) {
        host_.ShowMessage(
            Printf("blank fail at address[0x%X] response[0x84] data[0x%X].", w, value),
            MessageButtons::Ok);
        FinishStep();
        return false;
      }
    }
    host_.SetProgress(static_cast<int>(uint64_t{w} * 1000 / total));
  }
  host_.SetStatusLine("Blank test success !");
  host_.Pause(1000ms);
  FinishStep();
  return true;
}

void CFlashThread::EraseThread() {
  EngineFlags& flags = host_.Flags();
  PortAccess& port = host_.Port();
  flags.busy = 1;
  host_.EnableControls(false, kScopeOperation);
  host_.StartElapsed();

  // The information checks guard the block across the erase when the option
  // asks for them; inside the Auto sequence, Auto runs its own checks.
  const EngineOptions options = host_.Options();
  const bool infoChecks = options.InfoVerify != 0 && autoRunning == 0;
  bool erased = false;
  do {
    if (!SetDevice()) break;
    if (infoChecks) {
      if (!SetStatus(IspEntryMode())) break;
      if (host_.Device().restoreInfo == 1 && !WriteInfoBlock()) break;
      // The readings only keep the copy and warn; a No ends the erase.
      const InfoCheckOutcome first = FirstInfoCheck(0);
      if (first.declined || first.stopped) break;
    }
    if (!SetStatus(IspEntryMode())) break;
    if (!EraseChip()) break;
    if (infoChecks) {
      const InfoCheckOutcome second = SecondInfoCheck();
      if (second.declined || second.stopped) break;
      // Memory only: the chip is not written here, so this cannot fail.
      RestoreInfo(false);
    }
    erased = true;
  } while (false);

  if (erased) {
    SetStatus(6);
    port.ReleasePort();
    host_.WriteLogLine(kLogErase, "pass");
    host_.StopElapsed();
    flags.busy = 0;
    host_.EnableControls(true, kScopeOperation);
    return;
  }
  port.ReleasePort();
  flags.busy = 0;
  host_.StopElapsed();
  host_.SetResultDisplay("FAIL");
  host_.EnableControls(true, kScopeOperation);
  host_.WriteLogLine(kLogErase, "fail");
}

bool CFlashThread::EraseChip() {
  const DeviceRecord& device = host_.Device();
  PortAccess& port = host_.Port();
  const int id = device.deviceId;
  const uint32_t timeoutMs = device.eraseTimeoutMs;

  if (NeedsPreErase(id)) {
    if (EndIfStopped()) return false;
    port.ResetReply();
    port.SendText(command_.EraseChipCmd(0x8000, 0x8400, id, eraseChipMode));
    host_.SetStatusLine("erase running...");
    host_.Pause(100ms);
    if (port.AwaitReply(timeoutMs) != ReplyState::Received) {
      host_.ShowMessage("cannot receive data!#13", MessageButtons::Ok);
      return false;
    }
    TakeFrame();  // the box's status for this area is not judged
    host_.SetStatusLine("Erase Success!");
  }

  const uint32_t first = device::isWordFamily(device) ? kWordCodeStart : 0;
  const uint32_t last = device.deviceEnd() - 1;
  std::string text;
  if (eraseChipMode == 1 && HasAllErase(id)) {
    text = command_.AllEraseCmd();
  } else {
    text = command_.EraseChipCmd(first, last, id, eraseChipMode);
  }
  if (EndIfStopped()) return false;
  port.ResetReply();
  port.SendText(text);
  host_.SetStatusLine(" erase running...");
  const std::string running = host_.StatusLine();
  if (port.AwaitReply(timeoutMs) != ReplyState::Received) {
    host_.ShowMessage("cannot receive data!#14", MessageButtons::Ok);
    return false;
  }
  TakeFrame();

  auto refused = [&](uint8_t status) {
    if (status == reply_status::kEraseCalibrationFailed) {
      host_.SetStatusLine(running + " ==> Auto Calibration fail!");
    } else {
      host_.SetStatusLine(Printf("erase fail[%X]", status));
    }
    return false;
  };

  uint8_t status = ReplyStatus(frame());
  if (!ReplyHoldsStatus(frame()) || status != device.eraseOkStatus) return refused(status);
  host_.SetStatusLine(running + " ==> Erase Success!");
  host_.Pause(500ms);

  if (id == kOptionAreaModel) {
    if (EndIfStopped()) return false;
    if (!Request(command_.EraseChipCmd(kOptionAreaFirst, kOptionAreaLast, id, eraseChipMode),
                 timeoutMs)) {
      host_.ShowMessage("cannot receive data!#14", MessageButtons::Ok);
      return false;
    }
    status = ReplyStatus(frame());
    if (!ReplyHoldsStatus(frame()) || status != device.eraseOkStatus) return refused(status);
    host_.SetStatusLine(host_.StatusLine() + " ==> Erase Success!");
    host_.Pause(100ms);
  }
  return true;
}

void CFlashThread::LockThread() {
  EngineFlags& flags = host_.Flags();
  PortAccess& port = host_.Port();
  flags.busy = 1;
  host_.EnableControls(false, kScopeOperation);
  const char* result = "fail";
  if (!SetDevice()) {
    port.ReleasePort();
  } else if (SetStatus(IspEntryMode())) {  // a failed entry has released the port
    // The verdict is the box's answer to the lock request; the target is
    // switched off either way, since the box has finished with the chip.
    const bool locked = LockChip();
    SetStatus(6);
    port.ReleasePort();
    if (locked) result = "pass";
  }
  flags.busy = 0;
  host_.EnableControls(true, kScopeOperation);
  host_.WriteLogLine(kLogLock, result);
}

bool CFlashThread::LockChip() {
  const DeviceRecord& device = host_.Device();
  if (EndIfStopped()) return false;
  host_.StartRefresh();
  const std::string text = command_.LockCmd(device.lockArgs, device.lockValue);
  if (!Request(text, kLockTimeoutMs, true)) {
    host_.StopRefresh();
    host_.ShowMessage("cannot receive data!#10", MessageButtons::Ok);
    return false;
  }
  const uint8_t status = ReplyStatus(frame());
  // Status 0x00 means locked: a reply without a status must not read as it.
  if (!ReplyHoldsStatus(frame())) {
    host_.ShowMessage(Printf("lock fail[%X]", status), MessageButtons::Ok);
    FinishStep();
    return false;
  }
  switch (status) {
    case reply_status::kProgramTimeFailure:
      host_.ShowMessage("program time addr[0x0000] fail", MessageButtons::Ok);
      host_.StopRefresh();
      return false;
    case reply_status::kAddressFailure:
      host_.ShowMessage("address addr[0x0000] fail", MessageButtons::Ok);
      host_.StopRefresh();
      return false;
    case reply_status::kLocked:
    case reply_status::kLockedAlt:
      host_.SetStatusLine(text + " ==> Lock Success!");
      host_.Pause(1000ms);
      FinishStep();
      return true;
    default:
      host_.ShowMessage(Printf("lock fail[%X]", status), MessageButtons::Ok);
      FinishStep();
      return false;
  }
}

}  // namespace inscribo
