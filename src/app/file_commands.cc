// The main window's file commands: New, Open, Save, Reload, and the loading
// of the current file that Open, Reload, the recent-path list, Write and Auto
// share.
#include "app/file_type_check.h"
#include "app/inscribo_dlg.h"
#include "app/main_template.h"
#include "image/image_layout.h"

namespace inscribo {

void CInscriboDlg::OnNew() {
  if (OperationRunning()) return;
  RefreshForDevice();
}

void CInscriboDlg::OnOpen() {
  if (OperationRunning()) return;
  ui::FileDialogOptions options;
  options.filter = image_->wordMode ? kDmFilter : kHexOpenFilter;
  options.filterIndex = 0;
  options.hideReadOnly = true;
  options.initialPath = FilePath();
  const std::optional<std::string> chosen = OpenFileDialog(options);
  if (!chosen) return;
  RefreshForDevice();
  SetFilePath(*chosen);
  RememberPath(*chosen);
  LoadCurrentFile();
}

void CInscriboDlg::OnReload() {
  if (OperationRunning()) return;
  // The file the window holds; after a load that failed, the first recent
  // entry, as the list shows it.
  if (FilePath().empty()) SetFilePath(recent_.fullPaths()[0]);
  LoadCurrentFile();
}

void CInscriboDlg::OnSave() {
  if (OperationRunning()) return;
  if (image_->imageEnd == 0) {
    MessageBox(kNoDataMessage);
    return;
  }
  const bool wordMode = image_->wordMode;
  ui::FileDialogOptions options;
  options.filter = wordMode ? kDmFilter : kHexSaveFilter;
  options.filterIndex = 0;
  options.hideReadOnly = true;
  options.overwritePrompt = true;
  // The name the dialog confirms is the name written: Save appends the
  // extension to a name without it.
  options.defaultExtension = wordMode ? "DM" : "hex";
  options.initialPath = FilePath();
  const std::optional<std::string> chosen = SaveFileDialog(options);
  if (chosen) {
    const SaveResult saved = SaveImageFile(*image_, *chosen);
    {
      std::lock_guard<std::mutex> lock(mu_);
      m_FilePath = saved.filePath;
      m_FileName = saved.fileName;
    }
    if (!saved.message.empty()) MessageBox(saved.message);
  }
  // The Intel HEX Save registers the path and checks its kind even when the
  // operator cancelled; the ".DM" Save does neither.
  if (!wordMode) {
    RememberPath(FilePath());
    CheckFileType();
  }
}

void CInscriboDlg::CheckFileType() {
  if (!FileTypeFits(FilePath(), image_->wordMode)) MessageBox(kInappropriateFileMessage);
}

bool CInscriboDlg::LoadCurrentFile() {
  RefreshForDevice();
  ImageLoadSettings settings;
  settings.initialised = m_Initialised;
  {
    std::lock_guard<std::mutex> lock(mu_);
    settings.hexFormatCheck = options_.mHexFormatCheck != 0;
  }
  const LoadResult result = ReadCurrentFile(*image_, FilePath(), settings, formatWarning_);
  return ApplyLoadResult(result);
}

bool CInscriboDlg::ApplyLoadResult(const LoadResult& result) {
  if (!result.resultDisplay.empty()) SetResultDisplay(result.resultDisplay);
  if (!result.message.empty()) MessageBox(result.message);
  if (result.clearFilePath) SetFilePath("");
  if (result.refreshForDevice) RefreshForDevice();
  if (result.showImage) {
    const ImageView view = image_->View();
    ShowImage(view.firstAddress, view.source, view.unitCount);
  }
  if (result.showChecksum) ShowChecksum();
  if (result.askFormatQuestion &&
      MessageBox(kHexFormatQuestion, ui::MessageButtons::kYesNo) == ui::MessageResult::kYes) {
    OnCancel();  // ends the application as Cancel would
  }
  return result.returnFlag;
}

}  // namespace inscribo
