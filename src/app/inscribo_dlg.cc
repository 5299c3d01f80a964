#include "app/inscribo_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/about_dlg.h"
#include "app/elapsed_time.h"
#include "app/main_template.h"
#include "device/device_catalogue.h"
#include "engine/log_kind.h"
#include "image/image_layout.h"
#include "link/port_list.h"
#include "ui/backend.h"

namespace inscribo {

namespace {

using namespace main_id;

constexpr ui::Colour kRed = ui::Rgb(255, 0, 0);
constexpr ui::Colour kGreen = ui::Rgb(0, 255, 0);
constexpr ui::Colour kBlack = ui::Rgb(0, 0, 0);
constexpr ui::Colour kSilver = ui::Rgb(192, 192, 192);
constexpr ui::Colour kWhite = ui::Rgb(255, 255, 255);

std::string Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool IsOptionLabel(int id) {
  return std::find(std::begin(kOptionLabelIds), std::end(kOptionLabelIds), id) !=
         std::end(kOptionLabelIds);
}

int64_t SteadyNow() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

}  // namespace

CInscriboDlg::CInscriboDlg(Environment environment)
    : ui::Dialog(MainDialogTemplate()),
      env_(std::move(environment)),
      settings_(env_.settingsPath.empty() ? SettingsFilePath() : env_.settingsPath),
      log_(env_.logDirectory, env_.clock ? env_.clock : LocalClock(SystemLocalTime)),
      image_(std::make_unique<MemoryImage>()),
      port_([this](const std::string& text) { MessageBox(text); }) {
  // The channel's own warnings come from its watcher thread, which must not
  // wait for the operator: the box is shown on the window thread instead.
  port_.SetNoticeSink([this](std::string_view text) {
    RunOnWindow([this, message = std::string(text)] { MessageBox(message); });
  });
  flash_ = std::make_unique<CFlashThread>(*this);
}

CInscriboDlg::~CInscriboDlg() { EndLife(); }

void CInscriboDlg::LifeEnding() {
  // The operation thread calls back into the window (and into the class
  // derived from it): it ends before any member goes away. Its calls on the
  // controls are dropped from now on, its questions answered No.
  flags_.stopRequest = 1;
  flash_->Join();
  port_.ReleasePort();
}

// ---------------------------------------------------------------------------
// Start-up

bool CInscriboDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  AddSystemMenuItem(kAboutCommandId, kAboutItemText, true);
  {
    std::lock_guard<std::mutex> lock(mu_);
    m_ViewCopy.reset();
  }
  // Made at a place of its own, then moved over the hidden static 1156
  // (ConfigureHexView).
  if (!hexView_.Create(*this, {0, 70, 600, 430}, kHexView, hexview::kHexMultiLine)) return true;
  hexView_.SetEditHook([this](uint32_t index, uint8_t value) { return StoreViewEdit(index, value); });
  char title[64];
  std::snprintf(title, sizeof title, "Pavlix_Manager_V%2.2d.%2.2d", 19, 21);
  SetCaption(title);
  FillDeviceList();
  SetFilePath(Trim(settings_.ReadString(RecentPathKey(0), FilePath())));
  RestoreDevice();
  SetCheck(kReadOnly, 1);
  FillPortList();
  SetCurSel(kPortList, settings_.ReadInt(kKeyComPortBox, kDefaultComPortBox));
  FillModelList();
  LoadRecentPaths();
  EnableControls(true, kScopeAll);
  RefreshForDevice();
  WriteLogLine(kLogExecute, "");
  SetToolTip(kNew, "NEW FILE");
  m_Initialised = true;
  return true;
}

void CInscriboDlg::FillDeviceList() {
  for (int row = 0; row < device::count(); ++row) {
    AddString(kDeviceList, device::row(row).name);
  }
}

void CInscriboDlg::RestoreDevice() {
  const std::string name = Trim(settings_.ReadString(kKeyDeviceBox, kDefaultDeviceBox));
  selectedDevice = device::findByName(name).value_or(0);
  SetCurSel(kDeviceList, FindStringExact(kDeviceList, device::selected().name));
}

void CInscriboDlg::FillModelList() {
  for (const ProgrammerModel& model : kProgrammerModels) AddString(kModelList, model.tag);
  std::string inForce;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A stored text that is no tag exactly ("pq3", "PQ") selects no model:
    // the one in force stays, and the list shows that one.
    model_.SelectByTag(settings_.ReadString(kKeyBaudRate, model_.tag));
    inForce = model_.tag;
  }
  SetCurSel(kModelList, FindStringExact(kModelList, inForce));
}

void CInscriboDlg::LoadRecentPaths() {
  recent_.LoadRecentPaths(settings_);
  SetFilePath(recent_.fullPaths()[0]);
  RebuildRecentList();
}

void CInscriboDlg::RebuildRecentList() {
  ResetContent(kRecentList);
  for (int n = 0; n < kRecentPathCount; ++n) {
    InsertString(kRecentList, n, recent_.displayForms()[static_cast<size_t>(n)]);
  }
  SetCurSel(kRecentList, 0);
}

void CInscriboDlg::FillPortList() {
  const std::vector<std::string> ports = env_.listPorts ? env_.listPorts() : ListPorts();
  ResetContent(kPortList);
  for (const std::string& port : ports) AddString(kPortList, port);
}

// ---------------------------------------------------------------------------
// The refresh for the selected device and the enabling of controls

void CInscriboDlg::RefreshForDevice() {
  const DeviceRecord& device = Device();
  Show(kVolt5, device.fiveVolt != 0);
  Enable(kLock, device::lockAllowedByName(device));
  const bool erase = device::eraseAllowed(device);
  for (int id : {kErase, kEraseChip, kAuto}) Enable(id, erase);
  port_.Reply().Reset();
  flags_.targetRunning = 0;
  // The file stays the one the window holds: the settings file may hold
  // another (a save of the recent list failed, or another window wrote it).
  ResetImage();
  SetRange(kProgress, 0, 1000);
  SetPos(kProgress, 0);
  flags_.busy = 0;
  SetOptionsFromSettings();
  ShowVoltage();
}

void CInscriboDlg::ShowVoltage() {
  // The "5v" choice is kept for a chip without 5 V, yet such a chip gets
  // 3.3 V, and that is what the radios show.
  CheckRadioButton(kVolt33, kVolt5, UseFiveVolt() ? kVolt5 : kVolt33);
}

void CInscriboDlg::ConfigureHexView() {
  hexView_.SetAddressColours(kSilver, kBlack, false);
  hexView_.SetCharacterColours(kSilver, kBlack, false);
  hexView_.SetHexColours(kWhite, kBlack, false);
  hexView_.SetBackgroundColour(kWhite, false);
  hexView_.SetAddressDigits(8, false);
  hexView_.ShowAddressColumn(true, false);
  hexView_.ShowCharacterColumn(true, false);
  hexView_.SetRowLength(16, false, false);
  hexView_.Move(ControlRect(kViewArea));
}

void CInscriboDlg::ResetImage() {
  ConfigureHexView();
  image_->ResetForDevice(Device());
  {
    std::lock_guard<std::mutex> lock(mu_);
    readRangeStart_ = image_->readRangeStart();
    readRangeEnd_ = image_->readRangeEnd();
  }
  const ImageView view = image_->View();
  ShowImage(view.firstAddress, view.source, view.unitCount);
}

void CInscriboDlg::SetOptionsFromSettings() {
  const inscribo::Options options = LoadOptions(settings_);
  {
    std::lock_guard<std::mutex> lock(mu_);
    options_ = options;
  }
  for (const OptionLabel& label : OptionLabels(options)) SetText(label.controlId, label.text);
  RedrawStatics();
}

void CInscriboDlg::EnableControls(bool enable, int scope) {
  const DeviceRecord& device = Device();
  Enable(kLock, device::lockAllowedByName(device));
  for (int id : ScopeControls(scope)) Enable(id, enable);
  if (!Model().standalone) Enable(kStandalone, false);
  if (!device::eraseAllowed(device)) {
    for (int id : {kErase, kEraseChip, kAuto}) Enable(id, false);
  }
  if (scope == kScopeRunTarget) {
    if (!enable) {
      SetResultDisplay("Run");
      SetText(kRunTarget, "Stop Target");
    } else {
      SetStatusLine("Power Off Success!");
      SetResultDisplay("");
      SetText(kRunTarget, "Run Target");
    }
  }
}

// ---------------------------------------------------------------------------
// Notifications

void CInscriboDlg::OnCommand(int id, int code) {
  switch (id) {
    case kDeviceList:
      if (code == ui::kSelectionChange) OnDeviceChosen();
      return;
    case kModelList:
      if (code == ui::kSelectionChange) OnModelChosen();
      return;
    case kPortList:
      if (code == ui::kSelectionChange) OnPortChosen();
      if (code == ui::kComboDropDown) OnPortDropDown();
      return;
    case kRecentList:
      if (code == ui::kSelectionChange) OnRecentChosen();
      return;
    case kHexView:
      if (code == ui::kEditChange) ShowEditedChecksum();
      return;
    default:
      break;
  }
  if (code != ui::kButtonClicked) return;
  const uint64_t launchesBefore = launches_;
  switch (id) {
    case kNew: OnNew(); break;
    case kOpen: OnOpen(); break;
    case kSave: OnSave(); break;
    case kReload: OnReload(); break;
    case kBlankCheck: OnBlankCheck(); break;
    case kVerify: OnVerify(); break;
    case kWrite: OnWrite(); break;
    case kRead: OnRead(); break;
    case kEraseChip: OnEraseChip(); break;
    case kErase: OnErase(); break;
    case kLock: OnLock(); break;
    case kAuto: OnAuto(); break;
    case kStop: OnStop(); break;
    case kRunTarget: OnRunTarget(); break;
    case kSetting: OnSetting(); break;
    case kStandalone: OnStandalone(); break;
    case kVolt33: use5V = 0; break;
    case kVolt5: use5V = 1; break;
    default: ui::Dialog::OnCommand(id, code); break;
  }
  if (env_.observer != nullptr) env_.observer->ButtonHandled(id, launches_ != launchesBefore);
}

void CInscriboDlg::OnDeviceChosen() {
  // The list is disabled while an operation runs; a change then would pull
  // the device from under it.
  if (OperationRunning()) return;
  const int index = CurSel(kDeviceList);
  if (index < 0) return;
  const std::string name = ItemText(kDeviceList, index);
  const std::optional<int> row = device::findByName(name);
  if (!row) return;
  selectedDevice = *row;
  std::string reason;
  ReportSettingsWrite(settings_.WriteString(kKeyDeviceBox, name, &reason), reason);
  image_->SetDevice(device::row(*row));
  RefreshForDevice();
}

void CInscriboDlg::OnModelChosen() {
  const int index = CurSel(kModelList);
  if (index < 0) return;
  const std::string tag = ItemText(kModelList, index);
  {
    std::lock_guard<std::mutex> lock(mu_);
    model_.SelectByTag(tag);
  }
  ReleaseIdlePort();
  std::string reason;
  ReportSettingsWrite(settings_.WriteString(kKeyBaudRate, tag, &reason), reason);
  Enable(kStandalone, tag == "PQ3");
}

void CInscriboDlg::OnPortChosen() {
  const int index = CurSel(kPortList);
  if (index < 0) return;
  ReleaseIdlePort();
  std::string reason;
  ReportSettingsWrite(settings_.WriteInt(kKeyComPortBox, index, &reason), reason);
}

void CInscriboDlg::ReleaseIdlePort() {
  // An open port belongs to the running operation, which releases it.
  if (!OperationRunning()) port_.ReleasePort();
}

void CInscriboDlg::ReportSettingsWrite(bool written, const std::string& reason) {
  if (!written) SetStatusLine("cannot save the settings file: " + reason);
}

void CInscriboDlg::OnPortDropDown() {
  // The list is rebuilt so that a box plugged in since shows up; the port
  // chosen before stays chosen while it is still there.
  const int index = CurSel(kPortList);
  const std::string chosen = index >= 0 ? ItemText(kPortList, index) : std::string();
  FillPortList();
  if (!chosen.empty()) {
    const int again = FindStringExact(kPortList, chosen);
    if (again >= 0 && ItemText(kPortList, again) == chosen) SetCurSel(kPortList, again);
  }
}

void CInscriboDlg::OnRecentChosen() {
  if (OperationRunning()) return;
  const int index = CurSel(kRecentList);
  if (index < 0 || index >= kRecentPathCount) return;
  // The entry the operator chose, as the list shows it: the settings file
  // may list others by now (a save failed, another window wrote it).
  SetFilePath(recent_.fullPaths()[static_cast<size_t>(index)]);
  RememberPath(FilePath());
  LoadCurrentFile();
}

void CInscriboDlg::RememberPath(const std::string& path) {
  if (path.empty()) return;
  std::string reason;
  ReportSettingsWrite(recent_.RememberPath(settings_, path, &reason), reason);
  RebuildRecentList();
}

bool CInscriboDlg::EnsurePortOpen() {
  const int index = CurSel(kPortList);
  const std::string choice = index >= 0 ? ItemText(kPortList, index) : std::string();
  return port_.EnsurePortOpen(choice, Model().lineRate);
}

// ---------------------------------------------------------------------------
// Timers, messages, closing

void CInscriboDlg::OnTimer(int id) {
  switch (id) {
    case kReplyTimer:
      // Our reply wait keeps its own deadline; the timer only has to stop.
      KillTimer(kReplyTimer);
      break;
    case kRefreshTimer:
      RedrawStatics();
      break;
    case kElapsedTimer: {
      const auto start = std::chrono::steady_clock::time_point(
          std::chrono::steady_clock::duration(elapsedStart_.load()));
      SetText(kElapsed, ElapsedText(std::chrono::steady_clock::now() - start));
      break;
    }
    case kCloseTimer:
      if (!OperationRunning()) {
        KillTimer(kCloseTimer);
        EndDialog(ui::kIdCancel);
      }
      break;
    default:
      break;
  }
}

int CInscriboDlg::OnMessage(int message) {
  if (message != kUserCommandMessage) return 0;
  if (OperationName() == "UserDefine") {
    KillTimer(kReplyTimer);
    MessageBox(port_.Reply().FrameText());
    port_.ReleasePort();
  }
  SetOperationName("");
  return 0;
}

void CInscriboDlg::OnSysCommand(int id) {
  if (id == kAboutCommandId) {
    CAboutDlg about(this);
    about.DoModal();
  }
}

void CInscriboDlg::OnHelp() { OnSysCommand(kAboutCommandId); }

void CInscriboDlg::OnLButtonDown(ui::Point) { BeginWindowMove(); }

void CInscriboDlg::OnCancel() {
  if (closePending_) return;
  if (OperationRunning()) {
    // The operation calls back into the window: ask it to stop and close
    // once it has ended, handling events meanwhile.
    flags_.stopRequest = 1;
    closePending_ = true;
    SetTimer(kCloseTimer, 100);
    return;
  }
  EndDialog(ui::kIdCancel);
}

void CInscriboDlg::OnDestroy() {
  closePending_ = false;
  hexView_.AttachBuffer(nullptr, 0, false);
  shownCopy_.reset();
  std::lock_guard<std::mutex> lock(mu_);
  m_ViewCopy.reset();
}

// ---------------------------------------------------------------------------
// Colours and fonts of the statics

ui::StaticStyle CInscriboDlg::StaticStyleFor(int id) const {
  ui::StaticStyle style;
  switch (id) {
    case kResult:
      style.font = {"Arial Black", 20};
      style.text = Text(kResult) == "FAIL" ? kRed : kGreen;
      style.background = kBlack;
      return style;
    case kChecksum:
      style.font = {"Arial Black", 17};
      style.text = kBlack;
      return style;
    case kOldChecksum:
      style.font = {"Arial Black", 10};
      style.text = checksums_.oldFieldBlack() ? kBlack : kRed;
      return style;
    case kElapsed:
      style.font = {"Arial Black", 12};
      style.text = kBlack;
      return style;
    default:
      break;
  }
  if (IsOptionLabel(id)) {
    style.text = Text(id).find('.') != std::string::npos ? kGreen : kSilver;
    style.background = kBlack;
  }
  return style;
}

// ---------------------------------------------------------------------------
// State

void CInscriboDlg::SetFilePath(std::string path) {
  std::lock_guard<std::mutex> lock(mu_);
  m_FilePath = std::move(path);
}

std::string CInscriboDlg::FilePath() const {
  std::lock_guard<std::mutex> lock(mu_);
  return m_FilePath;
}

std::string CInscriboDlg::FileName() const {
  std::lock_guard<std::mutex> lock(mu_);
  return m_FileName;
}

void CInscriboDlg::SetOperationName(std::string name) {
  std::lock_guard<std::mutex> lock(mu_);
  operationName_ = std::move(name);
}

std::string CInscriboDlg::OperationName() const {
  std::lock_guard<std::mutex> lock(mu_);
  return operationName_;
}

SelectedProgrammerModel CInscriboDlg::Model() const {
  std::lock_guard<std::mutex> lock(mu_);
  return model_;
}

bool CInscriboDlg::OperationRunning() const { return flags_.busy != 0 || flash_->Running(); }

std::vector<uint8_t> CInscriboDlg::ViewCopy() const {
  std::lock_guard<std::mutex> lock(mu_);
  return m_ViewCopy ? *m_ViewCopy : std::vector<uint8_t>();
}

uint32_t CInscriboDlg::ViewFirstAddress() const {
  std::lock_guard<std::mutex> lock(mu_);
  return viewFirstAddress_;
}

// ---------------------------------------------------------------------------
// EngineHost

EngineOptions CInscriboDlg::Options() {
  std::lock_guard<std::mutex> lock(mu_);
  EngineOptions o;
  o.Erase = options_.Erase;
  o.Blank = options_.Blank;
  o.Write = options_.Write;
  o.Verify = options_.Verify;
  o.Lock = options_.Lock;
  o.InfoVerify = options_.InfoVerify;
  o.mHighSpeedWrite = options_.mHighSpeedWrite;
  o.infoVerifyCount = std::atoi(options_.StrInfoVerify.c_str());
  return o;
}

const DeviceRecord& CInscriboDlg::Device() { return device::selected(); }

bool CInscriboDlg::UseFiveVolt() { return use5V != 0 && Device().fiveVolt != 0; }

std::string CInscriboDlg::ReadRangeStart() {
  std::lock_guard<std::mutex> lock(mu_);
  return readRangeStart_;
}

std::string CInscriboDlg::ReadRangeEnd() {
  std::lock_guard<std::mutex> lock(mu_);
  return readRangeEnd_;
}

void CInscriboDlg::SetStatusLine(const std::string& text) { SetText(kStatusLine, text); }

std::string CInscriboDlg::StatusLine() { return Text(kStatusLine); }

void CInscriboDlg::SetResultDisplay(const std::string& text) {
  SetText(kResult, text);
  RedrawStatics();
}

void CInscriboDlg::SetProgress(int position) { SetPos(kProgress, position); }

MessageAnswer CInscriboDlg::ShowMessage(const std::string& text, MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
      MessageBox(text);
      return MessageAnswer::Ok;
    case MessageButtons::YesNoDefaultYes:
    case MessageButtons::YesNoDefaultNo: {
      const ui::MessageResult preset = buttons == MessageButtons::YesNoDefaultYes
                                           ? ui::MessageResult::kYes
                                           : ui::MessageResult::kNo;
      return MessageBox(text, ui::MessageButtons::kYesNo, preset) == ui::MessageResult::kYes
                 ? MessageAnswer::Yes
                 : MessageAnswer::No;
    }
  }
  return MessageAnswer::Ok;
}

void CInscriboDlg::StartElapsed() {
  elapsedStart_ = SteadyNow();
  SetText(kElapsed, ElapsedText({}));
  SetTimer(kElapsedTimer, 1000);
}

void CInscriboDlg::StopElapsed() {
  KillTimer(kElapsedTimer);
  // The last tick may lie up to a second back: show the time at the end.
  const auto start = std::chrono::steady_clock::time_point(
      std::chrono::steady_clock::duration(elapsedStart_.load()));
  SetText(kElapsed, ElapsedText(std::chrono::steady_clock::now() - start));
}

void CInscriboDlg::StartRefresh() { SetTimer(kRefreshTimer, 500); }

void CInscriboDlg::StopRefresh() { KillTimer(kRefreshTimer); }

void CInscriboDlg::WriteLogLine(int kind, std::string_view result) {
  log_.WriteLogLine(kind, result, Device().name, FilePath());
}

void CInscriboDlg::ShowImage(uint32_t firstAddress, const uint8_t* source, uint32_t units) {
  const size_t bytes = image_->wordMode ? 2 * static_cast<size_t>(units) : units;
  // A new block each time: the view keeps pointing into the one it has
  // until it is handed this one on the window thread.
  auto copy = source == nullptr ? std::make_shared<std::vector<uint8_t>>(bytes, 0)
                                : std::make_shared<std::vector<uint8_t>>(source, source + bytes);
  {
    std::lock_guard<std::mutex> lock(mu_);
    viewFirstAddress_ = firstAddress;
    m_ViewCopy = copy;
  }
  RunOnWindow([this, copy, firstAddress] { AttachViewCopy(copy, firstAddress); });
}

void CInscriboDlg::AttachViewCopy(std::shared_ptr<std::vector<uint8_t>> copy,
                                  uint32_t firstAddress) {
  shownCopy_ = std::move(copy);
  hexView_.SetBaseAddress(firstAddress);
  // The word family's view shows two bytes a word: its addresses count words.
  hexView_.SetAddressDivisor(image_->wordMode ? 2 : 1);
  hexView_.AttachBuffer(shownCopy_->data(), static_cast<uint32_t>(shownCopy_->size()), true);
}

size_t CInscriboDlg::TakeImageFromView(uint8_t* destination, size_t byteCount) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!m_ViewCopy) return 0;
  const size_t n = std::min(byteCount, m_ViewCopy->size());
  std::copy_n(m_ViewCopy->begin(), n, destination);
  return n;
}

bool CInscriboDlg::StoreViewEdit(uint32_t index, uint8_t value) {
  // While an operation runs the image is the operation's: the view stays
  // as it is until the operation has ended.
  if (OperationRunning()) return false;
  std::lock_guard<std::mutex> lock(mu_);
  // A newer copy is on its way to the view: an edit of the old one would be
  // lost with it.
  if (m_ViewCopy != shownCopy_) return false;
  MemoryImage& image = *image_;
  if (image.wordMode) {
    // The view shows word w's bytes high byte first from word
    // viewFirstAddress_ on; the byte goes into that half of the word.
    const uint64_t at = 2 * static_cast<uint64_t>(viewFirstAddress_) + index;
    if (at >= kImageBytes) return true;
    image.m_WordImageBytes[at] = value;
    const auto word = static_cast<uint32_t>(at / 2);
    image.StoreWord(word, static_cast<uint16_t>((image.m_WordImageBytes[2 * word] << 8) |
                                                image.m_WordImageBytes[2 * word + 1]));
    image.imageEnd = std::max(image.imageEnd, word);
  } else {
    const uint64_t at = static_cast<uint64_t>(viewFirstAddress_) + index;
    if (at >= kImageBytes) return true;
    image.m_Image[at] = value;
    image.imageEnd = std::max(image.imageEnd, static_cast<uint32_t>(at));
  }
  return true;
}

void CInscriboDlg::ShowEditedChecksum() {
  // The old-checksum field keeps the text of the last load or read, and
  // turns red when the edited image no longer has that checksum.
  checksums_.Follow(image_->ChecksumText());
  SetText(kChecksum, checksums_.current());
  RedrawStatics();
}

void CInscriboDlg::ShowChecksum() {
  // Summed where it is asked for: on an operation thread the image is the
  // operation's until it ends, so the sum is taken now and shown later.
  const std::string text = image_->ChecksumText();
  RunOnWindow([this, text] { ShowChecksumText(text); });
}

void CInscriboDlg::ShowChecksumText(const std::string& text) {
  checksums_.Show(text);
  SetText(kOldChecksum, checksums_.oldFieldText());
  SetText(kChecksum, checksums_.current());
  RedrawStatics();
}

void CInscriboDlg::Pause(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

void CInscriboDlg::OperationThreadStarted(Operation op) {
  if (env_.observer != nullptr) env_.observer->OperationStarted(op);
}

void CInscriboDlg::OperationThreadEnded(Operation op) {
  if (env_.observer != nullptr) env_.observer->OperationEnded(op);
}

}  // namespace inscribo
