// The Auto sequence: the production chain on one chip in one pass of the
// box (information readings, erase, information write-back, blank check,
// write, information check, verify, lock), each step enabled by an option.
// ISP mode is entered once at the start and the target powered off once at
// the end; one verdict covers the chain.
#include <algorithm>
#include <cstddef>

#include "engine/flash_thread.h"
#include "engine/log_kind.h"
#include "image/image_layout.h"

namespace inscribo {
namespace {

// The chain from the ISP entry to the last enabled step; its outcome is
// that of the last step run.
//
// Each enabled step first looks at Stop (and each of its requests does
// too). A Stop seen there ends the chain before that step ran, and a chain
// that did not run all its enabled steps has not programmed the chip as
// asked: it fails.
bool RunChain(CFlashThread& flash, EngineHost& host, const EngineOptions& options,
              const DeviceRecord& device) {
  auto stopped = [&flash] { return flash.EndIfStopped(); };
  const bool wordFamily = device::isWordFamily(device);

  if (!flash.EnterIsp()) return false;

  // The copy the second check puts back is this chip's only when the first
  // check read it in this run; with a count of 0 nothing was read, and a
  // copy left by an earlier chip is never written into this one.
  bool backupFromThisChip = false;
  if (options.InfoVerify) {
    InfoCheckOutcome first = flash.FirstInfoCheck(200);
    if (first.declined || first.stopped || !first.lastReadOk) return false;
    backupFromThisChip = options.infoVerifyCount > 0;
  }

  if (options.Erase) {
    if (stopped()) return false;
    eraseChipMode = 0;
    if (!flash.EraseChip()) return false;
  }

  if (device.restoreInfo == 1) {
    if (stopped()) return false;
    if (!flash.WriteInfoBlock()) return false;
  }

  if (options.Blank) {
    if (stopped()) return false;
    if (!(wordFamily ? flash.BlankWords() : flash.BlankBytes())) return false;
  }

  if (options.Write) {
    if (stopped()) return false;
    // Program what the hex view shows; the word writer takes the view into
    // the word image itself.
    MemoryImage& image = host.Image();
    if (!image.wordMode) {
      host.TakeImageFromView(image.m_Image.data(), std::min<size_t>(device.deviceEnd(), kImageBytes));
    }
    if (!flash.WriteImage()) return false;
  }

  if (options.InfoVerify) {
    if (stopped()) return false;
    const InfoCheckOutcome second = flash.SecondInfoCheck();
    if (second.declined || second.stopped) return false;
    if (!flash.RestoreInfo(backupFromThisChip)) return false;
  }

  if (options.Verify) {
    if (stopped()) return false;
    host.SetResultDisplay("Verify");
    if (!(host.Image().wordMode ? flash.VerifyWords() : flash.VerifyBytes())) return false;
  }

  if (options.Lock) {
    if (stopped()) return false;
    return flash.LockChip();
  }
  return true;
}

}  // namespace

void CFlashThread::AutoThread() {
  EngineFlags& flags = host_.Flags();
  flags.busy = 1;
  host_.EnableControls(false, kScopeOperation);
  AutoSequence();
  host_.Port().ReleasePort();
  flags.busy = 0;
}

bool CFlashThread::AutoSequence() {
  EngineFlags& flags = host_.Flags();
  PortAccess& port = host_.Port();
  const EngineOptions options = host_.Options();
  const DeviceRecord& device = host_.Device();

  host_.StartElapsed();
  autoRunning = 1;
  flags.busy = 1;

  const bool result = RunChain(*this, host_, options, device);

  host_.EnableControls(true, kScopeAll);
  // A step whose mode change failed has released the port already.
  if (port.portOpen.load() == 1) {
    SetStatus(6);
    port.ReleasePort();
  }
  flags.busy = 0;
  host_.WriteLogLine(kLogAuto, result ? "pass" : "fail");
  host_.SetResultDisplay(result ? "PASS" : "FAIL");
  host_.StopElapsed();
  autoRunning = 0;
  return result;
}

}  // namespace inscribo
