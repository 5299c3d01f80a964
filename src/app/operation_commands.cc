// The main window's chip-operation commands: each checks its prerequisites,
// asks where chip contents are destroyed, opens the port, names the
// operation in the result display and starts one operation thread, then
// returns. The operation enables the controls again and logs its end.
#include <thread>

#include "app/inscribo_dlg.h"
#include "app/main_template.h"
#include "engine/log_kind.h"
#include "image/image_layout.h"
#include "settings/addr_read_dlg.h"

namespace inscribo {

namespace {
constexpr const char kSelectFileMessage[] = "Please select a binary file.";
}  // namespace

bool CInscriboDlg::Ask(const std::string& text, ui::MessageResult defaultButton) {
  return MessageBox(text, ui::MessageButtons::kYesNo, defaultButton) == ui::MessageResult::kYes;
}

void CInscriboDlg::StartOperation(Operation op) {
  // The port was opened for this operation; it is released again when the
  // runner refuses (an earlier thread has not quite ended).
  if (flash_->Start(op)) {
    ++launches_;
  } else {
    port_.ReleasePort();
  }
}

void CInscriboDlg::StartChipOperation(const std::string& name, Operation op) {
  if (flags_.targetRunning) return;
  SetOperationName("");
  // A press that starts nothing leaves a running operation's Stop alone.
  if (OperationRunning()) return;
  flags_.stopRequest = 0;
  if (!EnsurePortOpen()) return;
  if (op == Operation::Verify) TakeViewBackIntoImage();
  SetResultDisplay(name);
  StartOperation(op);
}

void CInscriboDlg::TakeViewBackIntoImage() {
  MemoryImage& image = *image_;
  const uint32_t end = image.deviceEnd();
  if (image.wordMode) {
    const size_t bytes = end > kFirstWordAddress ? 2 * static_cast<size_t>(end - kFirstWordAddress) : 0;
    TakeImageFromView(image.m_WordImageBytes.data() + 2 * kFirstWordAddress, bytes);
    // The word verify compares against the word values: they follow the
    // view's (possibly edited) bytes as the byte form does.
    image.RebuildWordsFromBytes();
  } else {
    TakeImageFromView(image.m_Image.data(), std::min<size_t>(end, kImageBytes));
  }
}

void CInscriboDlg::OnBlankCheck() { StartChipOperation("Blank", Operation::Blank); }

void CInscriboDlg::OnVerify() { StartChipOperation("Verify", Operation::Verify); }

void CInscriboDlg::OnRead() {
  if (OperationRunning()) return;
  std::string start = ReadRangeStart();
  std::string end = ReadRangeEnd();
  CAddrReadDlg range(start, end, this);
  if (range.DoModal() != ui::kIdOk) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    readRangeStart_ = start;
    readRangeEnd_ = end;
  }
  StartChipOperation("Read", Operation::Read);
}

void CInscriboDlg::OnEraseChip() {
  eraseChipMode = 1;
  if (!Ask("Flash and Info All Erase\nDo you Want Erase_All? ", ui::MessageResult::kYes)) return;
  StartChipOperation("Erase", Operation::Erase);
}

void CInscriboDlg::OnErase() {
  eraseChipMode = 0;
  if (!Ask("Erase Button Click, Do you want Erase? ", ui::MessageResult::kYes)) return;
  StartChipOperation("Erase", Operation::Erase);
}

void CInscriboDlg::OnLock() {
  if (!Ask("Lock Button Click, Do you want Lock? ", ui::MessageResult::kNo)) return;
  StartChipOperation("Lock", Operation::Lock);
}

void CInscriboDlg::OnWrite() {
  if (flags_.targetRunning) return;
  // Reloading now would change the image under a running operation.
  if (OperationRunning()) return;
  const bool loaded = LoadCurrentFile();
  // Yes to the load's format question ends the application: the file the
  // operator has just rejected must not go on to the chip.
  if (EndRequested()) return;
  if (!loaded) {
    MessageBox("Error: data is null \r\nLoad hex file");
    return;
  }
  flags_.stopRequest = 0;
  SetOperationName("");
  if (FilePath().empty()) {
    MessageBox(kSelectFileMessage);
    return;
  }
  if (!EnsurePortOpen()) return;
  SetResultDisplay("Write");
  StartOperation(Operation::Write);
}

void CInscriboDlg::OnAuto() {
  // As for Write: a reload now would change the image under a running
  // operation.
  if (OperationRunning()) return;
  bool reload;
  {
    std::lock_guard<std::mutex> lock(mu_);
    reload = options_.mHexAutoReload != 0;
  }
  if (reload) {
    RememberPath(FilePath());
    CheckFileType();
    LoadCurrentFile();
    if (EndRequested()) return;  // the format question was answered Yes
  }
  flags_.stopRequest = 0;
  SetOperationName("");
  SetResultDisplay("Auto");
  if (FilePath().empty()) {
    SetResultDisplay("FAIL");
    MessageBox(kSelectFileMessage);
    return;
  }
  if (!EnsurePortOpen()) return;
  StartOperation(Operation::Auto);
}

// The request holds until the operation has ended (the handlers clear it
// only before they start the next one); the operation notices it before its
// next request. Stop talks to no box itself, so it opens no port.
void CInscriboDlg::OnStop() {
  flags_.stopRequest = 1;
  // While an operation runs its controls stay disabled until it has ended:
  // enabling them now would let a load or a device change reach the image
  // the operation is using.
  if (!OperationRunning()) EnableControls(true, kScopeAll);
  WriteLogLine(kLogStop, "");
}

void CInscriboDlg::OnRunTarget() {
  if (OperationRunning()) return;
  flags_.stopRequest = 0;
  if (!EnsurePortOpen()) return;
  StartOperation(flags_.targetRunning ? Operation::StopTarget : Operation::RunTarget);
}

void CInscriboDlg::OnSetting() {
  SetResultDisplay("");
  // The settings dialog (CSettingDlg) is run here modally once it exists.
}

void CInscriboDlg::OnStandalone() {
  SetResultDisplay("");
  if (!EnsurePortOpen()) return;
  // The box needs a moment between the port's opening and its release.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  port_.ReleasePort();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The standalone set-up dialog (CSaConfigDlg) is run here modally once it
  // exists.
}

}  // namespace inscribo
