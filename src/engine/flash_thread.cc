#include "engine/flash_thread.h"
#include "engine/text_format.h"

#include <cstdio>
#include <ctime>

#include "engine/log_kind.h"
#include "protocol/reply.h"

namespace inscribo {

std::atomic<int> eraseChipMode{0};

namespace {

// The success line of a set-status mode, with the local time of the reply
// written without leading zeros.
std::string ModeSuccessLine(unsigned mode) {
  const char* text = nullptr;
  switch (mode) {
    case 2: text = "ISP Mode 3.3V Enter Success. [end time] - %d:%d:%d"; break;
    case 6: text = "Target Power Off Success. [end time] - %d:%d:%d"; break;
    case 7: text = "Target Power On 3.3V Success. [end time] - %d:%d:%d"; break;
    case 8: text = "Target Power On 5.0V Success. [end time] - %d:%d:%d"; break;
    case 9: text = "ISP Mode 5.0V Enter Success. [end time] - %d:%d:%d"; break;
    default: text = "Set Status %d Success. [end time] - %d:%d:%d"; break;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[128];
  if (mode == 2 || mode == 6 || mode == 7 || mode == 8 || mode == 9) {
    std::snprintf(buf, sizeof buf, text, local.tm_hour, local.tm_min, local.tm_sec);
  } else {
    std::snprintf(buf, sizeof buf, text, static_cast<int>(mode), local.tm_hour,
                  local.tm_min, local.tm_sec);
  }
  return buf;
}

}  // namespace

CFlashThread::CFlashThread(EngineHost& host) : host_(host) { infoBackup.fill(0xFF); }

CFlashThread::~CFlashThread() { Join(); }

bool CFlashThread::Start(Operation op) {
  std::lock_guard<std::mutex> lock(threadMutex_);
  if (running_) return false;
  if (thread_.joinable()) thread_.join();  // the previous operation has ended
  running_ = true;
  thread_ = std::thread([this, op] {
    host_.OperationThreadStarted(op);
    switch (op) {
      case Operation::Blank: BlankThread(); break;
      case Operation::Erase: EraseThread(); break;
      case Operation::Lock: LockThread(); break;
      case Operation::Write: WriteThread(); break;
      case Operation::Verify: VerifyThread(); break;
      case Operation::Read: ReadThread(); break;
      case Operation::Auto: AutoThread(); break;
      case Operation::RunTarget: RunTargetThread(); break;
      case Operation::StopTarget: StopTargetThread(); break;
      case Operation::MaskRead: MaskReadThread(); break;
    }
    {
      std::lock_guard<std::mutex> done(threadMutex_);
      running_ = false;
      idle_.notify_all();
    }
    // The destructor joins this thread before the host goes away.
    host_.OperationThreadEnded(op);
  });
  return true;
}

bool CFlashThread::Running() const { return running_; }

bool CFlashThread::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(threadMutex_);
  return idle_.wait_for(lock, timeout, [this] { return !running_; });
}

void CFlashThread::Join() {
  std::thread done;
  {
    std::lock_guard<std::mutex> lock(threadMutex_);
    done = std::move(thread_);
  }
  if (done.joinable()) done.join();
}

void CFlashThread::TakeFrame() { frame_ = host_.Port().Reply().FrameText(); }

bool CFlashThread::EndIfStopped() {
  if (host_.Flags().stopRequest.load() == 0) return false;
  PortAccess& port = host_.Port();
  if (port.portOpen.load() == 1) {
    SetStatus(6);
    port.ReleasePort();
  }
  FinishStep();
  return true;
}

bool CFlashThread::Request(const std::string& text, uint32_t timeoutMs, bool show) {
  PortAccess& port = host_.Port();
  port.ResetReply();
  port.SendText(text);
  if (show) host_.SetStatusLine(text);
  if (port.AwaitReply(timeoutMs) != ReplyState::Received) return false;
  TakeFrame();
  return true;
}

void CFlashThread::FinishStep() {
  host_.StopRefresh();
  host_.SetProgress(0);
}

unsigned CFlashThread::IspEntryMode() { return host_.UseFiveVolt() ? 9 : 2; }

unsigned CFlashThread::RunMode() { return host_.UseFiveVolt() ? 8 : 7; }

bool CFlashThread::EnterIsp() { return SetDevice() && SetStatus(IspEntryMode()); }

bool CFlashThread::SetDevice() {
  const DeviceRecord& device = host_.Device();
  PortAccess& port = host_.Port();
  if (EndIfStopped()) return false;
  port.ResetReply();
  port.SendText(command_.SetDeviceCmd(device.familyCode));
  host_.SetStatusLine("Send Protocol(SetDevice) to Pavlix...");
  if (port.AwaitReply(2000) != ReplyState::Received) {
    host_.ShowMessage("ERROR : Check the Pavlix", MessageButtons::Ok);
    return false;
  }
  TakeFrame();
  uint8_t status = ReplyStatus(frame());
  if (ReplyHoldsStatus(frame()) && status == device::setDeviceCode(device)) {
    host_.SetStatusLine(host_.StatusLine() + " ==> SetDevice Success!");
    return true;
  }
  host_.SetStatusLine(Printf("set device fail[%X]", status));
  return false;
}

// The bank switch of the banked writer: the box is told the family that
// addresses the upper 64 KiB. A wrong status fails the switch, so the
// writer never programs the upper bank's data into the lower one.
bool CFlashThread::SetDeviceBank2() {
  constexpr uint8_t kUpperBankFamily = 0x0D;
  PortAccess& port = host_.Port();
  if (EndIfStopped()) return false;
  port.ResetReply();
  host_.StartRefresh();
  port.SendText(command_.SetDeviceCmd(kUpperBankFamily));
  host_.SetStatusLine("Send SetDevice Protocol");
  if (port.AwaitReply(5000) != ReplyState::Received) {
    host_.StopRefresh();
    host_.ShowMessage("cannot receive data!#8", MessageButtons::Ok);
    return false;
  }
  TakeFrame();
  uint8_t status = ReplyStatus(frame());
  bool switched = ReplyHoldsStatus(frame()) && status == kUpperBankFamily + 0x80;
  if (switched) {
    host_.SetStatusLine(host_.StatusLine() + " ==> SetDevice Success!");
    host_.Pause(std::chrono::milliseconds(1000));
  } else {
    host_.ShowMessage(Printf("set device fail[%X]", status), MessageButtons::Ok);
  }
  host_.StopRefresh();
  return switched;
}

bool CFlashThread::SetStatus(unsigned mode) {
  PortAccess& port = host_.Port();
  // Only the power-off goes out after a Stop; a mode change that does not
  // ends as a failing one does: port released, runner freed.
  if (mode != 6 && EndIfStopped()) {
    host_.Flags().busy = 0;
    return false;
  }
  if (!Request(command_.SetStatusCmd(mode), 3000)) {
    host_.SetStatusLine("Init. FAIL");
    port.ReleasePort();
    host_.Flags().busy = 0;
    return false;
  }
  if (ReplyHoldsHexAt(frame(), 5) && ReplyHexAt(frame(), 5) != 0) {
    host_.SetStatusLine(ModeSuccessLine(mode));
    return true;
  }
  host_.SetStatusLine("ISP mode enter FAIL");
  port.ResetReply();
  port.SendText(command_.SetStatusCmd(6));
  port.AwaitReply(3000);
  port.ReleasePort();
  host_.Flags().busy = 0;
  host_.SetResultDisplay("FAIL");
  return false;
}

void CFlashThread::RunTargetThread() {
  EngineFlags& flags = host_.Flags();
  PortAccess& port = host_.Port();
  flags.busy = 1;
  if (!SetDevice()) {
    flags.busy = 0;
    port.ReleasePort();
    return;
  }
  flags.targetRunning = 1;  // set when the power-on request goes out
  if (SetStatus(RunMode())) {
    host_.SetStatusLine("run target");
    host_.EnableControls(false, kScopeRunTarget);
    port.ReleasePort();
    flags.busy = 0;
  } else {
    flags.busy = 0;
    flags.targetRunning = 0;
    port.ReleasePort();
  }
}

// Only a power-off the box confirmed stops the target: then the window says
// so and offers Run Target again. Otherwise the target may still be
// powered, the failing step has said why, and the window stays as it was,
// Stop Target still offered.
void CFlashThread::StopTargetThread() {
  EngineFlags& flags = host_.Flags();
  PortAccess& port = host_.Port();
  flags.busy = 1;
  const bool off = SetDevice() && SetStatus(6);
  if (off) {
    flags.targetRunning = 0;
    host_.SetStatusLine("stop target");
    host_.EnableControls(true, kScopeRunTarget);
  }
  port.ReleasePort();
  flags.busy = 0;
}

}  // namespace inscribo
