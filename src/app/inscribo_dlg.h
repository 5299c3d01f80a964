// CInscriboDlg: the main window. It owns, for the whole run, the memory
// image, the port access with its serial channel, the selected programmer
// model, the option flags, the recent-path list, the checksum texts, the copy
// of the image handed to the view, and the operation runner CFlashThread.
// Its handlers check each command's prerequisites, ask the operator where a
// command destroys chip contents, open the port and start one operation
// thread, then return at once; the operation reports back through the
// EngineHost services below.
//
// Threads: the window thread runs every handler and timer. Operation threads
// call the EngineHost members; control calls from them are carried out on the
// window thread in order (ui layer), ShowMessage blocks the calling worker
// until the operator answers, and nothing here ever waits for a worker on the
// window thread. Closing while an operation runs asks it to stop and closes
// once it has ended, handling events meanwhile. State that both sides read
// (file path, options, model, read range, view copy) is guarded by one mutex;
// the shared flags are atomics.
//
// The window goes by what it holds: the file it shows (m_FilePath) is the
// file it loads, writes and logs, whatever the settings file says meanwhile;
// the settings are read at start-up (and a recent entry's path comes from
// the list the window shows). A setting that cannot be saved is said in the
// status line ("cannot save the settings file: <reason>").
//
// The hex view shows a copy of the image (ShowImage) and edits it in place;
// an edited byte also goes into the image at once (both word forms in word
// mode), the checksum follows, and Verify, Write and Auto take the whole
// copy back (TakeImageFromView). The copy is replaced, never resized, so the
// view's pointer into it stays valid until the view has the next one; the
// view takes no edit while an operation runs, as the image is then the
// operation's.
//
// Lifetime: make it on the heap (the image arrays are large), run it with
// DoModal, destroy it after DoModal returned, on any thread. Its destruction
// ends its life at once (ui::Dialog::EndLife): tasks queued for it no longer
// run, and a running operation is asked to stop and waited for before any
// member goes. The operation thread calls the EngineHost members, so a class
// derived from this one calls EndLife() first thing in its destructor.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/operation_log.h"
#include "app/recent_paths.h"
#include "app/settings_file.h"
#include "app/settings_keys.h"
#include "app/window_observer.h"
#include "engine/engine_host.h"
#include "engine/flash_thread.h"
#include "hexview/hex_edit_base.h"
#include "image/checksum_texts.h"
#include "image/image_files.h"
#include "image/memory_image.h"
#include "link/port_access.h"
#include "link/programmer_model.h"
#include "ui/dialog.h"

namespace inscribo {

class CInscriboDlg : public ui::Dialog, public EngineHost {
 public:
  // Where the window finds what lies outside it. Empty members take the
  // program's defaults.
  struct Environment {
    std::string settingsPath;  // empty: SettingsFilePath()
    // The port list offered on every drop-down; empty: ListPorts().
    std::function<std::vector<std::string>()> listPorts;
    // Where "PN_LOG" goes; empty: the current directory at each write.
    std::string logDirectory;
    LocalClock clock;  // the log's clock; empty: the local time
    // Told when a button's handler returns and when an operation thread
    // starts and ends (window_observer.h); may be empty.
    std::shared_ptr<WindowObserver> observer;
  };

  static constexpr int kTemplateId = 102;
  // WM_USER + 100: the reply of a user-defined command has come (or not).
  static constexpr int kUserCommandMessage = 1124;
  // Timers: 0 reply time-out, 1 refresh during a step, 5 elapsed time, and
  // 7, ours, which closes the window once a stopped operation has ended.
  static constexpr int kReplyTimer = 0;
  static constexpr int kRefreshTimer = 1;
  static constexpr int kElapsedTimer = 5;
  static constexpr int kCloseTimer = 7;

  explicit CInscriboDlg(Environment environment = {});
  // Ends the window's life (see the lifetime note above).
  ~CInscriboDlg() override;

  // ---- ui::Dialog handlers -------------------------------------------------
  bool OnInitDialog() override;
  void OnCommand(int id, int code) override;
  // Enter: the main window has no OK button, so Enter does nothing.
  void OnOK() override {}
  // Escape and the close box: close, once a running operation has stopped.
  void OnCancel() override;
  void OnTimer(int id) override;
  int OnMessage(int message) override;
  void OnSysCommand(int id) override;
  // F1 opens the About box, as its window-menu item does.
  void OnHelp() override;
  void OnLButtonDown(ui::Point at) override;
  void OnDestroy() override;
  ui::StaticStyle StaticStyleFor(int id) const override;

 protected:
  // Stops and joins the operation thread and releases the port.
  void LifeEnding() override;

 public:
  // ---- Window services (window thread) --------------------------------------
  // Brings the window, the image and the options in line with the selected
  // device.
  void RefreshForDevice();
  // Rebuilds the port list from the ports present now.
  void FillPortList();
  // Opens the chosen port at the model's line rate unless it is open.
  bool EnsurePortOpen();
  // RefreshForDevice, then reads m_FilePath with the device's reader and
  // acts on the result; false only for a file of the other format.
  bool LoadCurrentFile();
  // Puts `path` on top of the recent-path list, stores it, rebuilds 1174.
  void RememberPath(const std::string& path);
  // Shows "Selected file is inappropriate. " when m_FilePath does not fit.
  void CheckFileType();
  // The current operation name ("UserDefine", "Blank", or empty).
  void SetOperationName(std::string name);
  std::string OperationName() const;

  // ---- State (any thread unless said) -----------------------------------
  std::string FilePath() const;
  std::string FileName() const;
  bool Initialised() const { return m_Initialised; }
  int Use5V() const { return use5V; }
  SelectedProgrammerModel Model() const;
  bool OperationRunning() const;
  CFlashThread& Flash() { return *flash_; }
  SettingsFile& Settings() { return settings_; }
  // Window thread only.
  const RecentPaths& Recent() const { return recent_; }
  const ChecksumTexts& Checksums() const { return checksums_; }
  // The copy of the image the view shows, and its first address.
  std::vector<uint8_t> ViewCopy() const;
  uint32_t ViewFirstAddress() const;
  // The hex view; window thread only.
  hexview::CHexEditBase& HexView() { return hexView_; }

  // ---- EngineHost ------------------------------------------------------------
  PortAccess& Port() override { return port_; }
  MemoryImage& Image() override { return *image_; }
  EngineFlags& Flags() override { return flags_; }
  EngineOptions Options() override;
  const DeviceRecord& Device() override;
  bool UseFiveVolt() override;
  std::string ReadRangeStart() override;
  std::string ReadRangeEnd() override;
  void SetStatusLine(const std::string& text) override;
  std::string StatusLine() override;
  void SetResultDisplay(const std::string& text) override;
  void SetProgress(int position) override;
  void EnableControls(bool enable, int scope) override;
  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override;
  void StartElapsed() override;
  void StopElapsed() override;
  void StartRefresh() override;
  void StopRefresh() override;
  void WriteLogLine(int kind, std::string_view result) override;
  void ShowImage(uint32_t firstAddress, const uint8_t* source, uint32_t units) override;
  size_t TakeImageFromView(uint8_t* destination, size_t byteCount) override;
  void ShowChecksum() override;
  void Pause(std::chrono::milliseconds duration) override;
  void OperationThreadStarted(Operation op) override;
  void OperationThreadEnded(Operation op) override;

 private:
  // Start-up pieces.
  void FillDeviceList();
  void RestoreDevice();
  void FillModelList();
  void LoadRecentPaths();
  void RebuildRecentList();
  void SetOptionsFromSettings();
  void ResetImage();

  // List and radio notifications.
  void OnDeviceChosen();
  void OnModelChosen();
  void OnPortChosen();
  void OnPortDropDown();
  void OnRecentChosen();

  // File commands (file_commands.cc).
  void OnNew();
  void OnOpen();
  void OnSave();
  void OnReload();
  bool ApplyLoadResult(const LoadResult& result);

  // Chip-operation commands (operation_commands.cc).
  void OnBlankCheck();
  void OnVerify();
  void OnWrite();
  void OnRead();
  void OnEraseChip();
  void OnErase();
  void OnLock();
  void OnAuto();
  void OnStop();
  void OnRunTarget();
  void OnSetting();
  void OnStandalone();
  // The common tail of B.check, Verify, Read, Erase and Lock.
  void StartChipOperation(const std::string& name, Operation op);
  void StartOperation(Operation op);
  void TakeViewBackIntoImage();
  bool Ask(const std::string& text, ui::MessageResult defaultButton);

  void SetFilePath(std::string path);
  // Says in the status line that a setting was not saved, and why.
  void ReportSettingsWrite(bool written, const std::string& reason);
  // Releases the port when no operation uses it, so that the next one opens
  // the port and line rate chosen now.
  void ReleaseIdlePort();
  // Checks the voltage radio of the voltage that will be used.
  void ShowVoltage();
  void ShowChecksumText(const std::string& text);  // window thread
  // The hex view: its colours and place, the copy it shows, and the bytes
  // the operator types into it (window thread).
  void ConfigureHexView();
  void AttachViewCopy(std::shared_ptr<std::vector<uint8_t>> copy, uint32_t firstAddress);
  bool StoreViewEdit(uint32_t index, uint8_t value);
  void ShowEditedChecksum();

  Environment env_;
  SettingsFile settings_;
  OperationLog log_;
  std::unique_ptr<MemoryImage> image_;
  PortAccess port_;
  EngineFlags flags_;
  std::atomic<int> use5V{0};
  std::atomic<bool> m_Initialised{false};
  std::atomic<int64_t> elapsedStart_{0};  // steady-clock ticks
  FormatWarningOnce formatWarning_;
  RecentPaths recent_;        // window thread
  ChecksumTexts checksums_;   // window thread
  bool closePending_ = false;  // window thread
  uint64_t launches_ = 0;      // window thread: operation threads started

  mutable std::mutex mu_;  // guards the members below
  std::string m_FilePath;
  std::string m_FileName;
  inscribo::Options options_;
  SelectedProgrammerModel model_;
  std::string readRangeStart_;
  std::string readRangeEnd_;
  std::string operationName_;
  std::shared_ptr<std::vector<uint8_t>> m_ViewCopy;  // the copy in force
  uint32_t viewFirstAddress_ = 0;

  hexview::CHexEditBase hexView_;  // window thread
  // The copy the view points into (window thread); the same as m_ViewCopy
  // once the view has the copy in force.
  std::shared_ptr<std::vector<uint8_t>> shownCopy_;

  // Last, so that it is destroyed (and its thread joined) first.
  std::unique_ptr<CFlashThread> flash_;
};

}  // namespace inscribo
