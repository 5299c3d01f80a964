/*
 * Implements the Qt side of the UI backend: a hidden QtBackend queues work to the window thread
 * through a QObject moved there, makes windows, and shows message boxes and file dialogs. It hands
 * those requests to an installed Responder first when there is one. Free helpers turn the
 * program's file filters into Qt name filters with patterns that ignore case. They also set up a
 * QFileDialog from a request, starting in the nearest directory that still exists. UseQtBackend
 * makes the application object and installs the backend once per process. SaveScreenshot grabs a
 * window on the window thread, and WaitFor polls a predicate, running the event loop while it
 * waits when called on the window thread.
 */
#include "ui/qt/qt_backend.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QDirIterator>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "ui/qt/qt_internal.h"

namespace inscribo::ui::qt {
namespace {

// Reads the std::string as UTF-8, as QString::fromStdString does.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Maps a result to the Qt button that becomes the box's default; the trailing return is reached
// only for a value outside the four enumerators.
QMessageBox::StandardButton ToQt(MessageResult r) {
  switch (r) {
    case MessageResult::kOk: return QMessageBox::Ok;
    case MessageResult::kCancel: return QMessageBox::Cancel;
    case MessageResult::kYes: return QMessageBox::Yes;
    case MessageResult::kNo: return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

// responder_ may be read and replaced from any thread under mutex_; dispatcher_ ties queued tasks
// to the application's thread.
class QtBackend final : public Backend {
 public:
  // Moving the object makes queued invocations through it run on the application's thread even
  // when the backend is constructed on another thread.
  QtBackend() : dispatcher_(new QObject()) {
    // Lives on the window thread; queued work is delivered through it.
    dispatcher_->moveToThread(QCoreApplication::instance()->thread());
  }

  // The window thread is the thread that the application object belongs to.
  bool IsWindowThread() const override {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
  }

  // The task is always queued as an event on dispatcher_, never run inline, even when called from
  // the window thread; tasks posted from one thread run in the order they were posted.
  void Post(std::function<void()> task) override {
    QMetaObject::invokeMethod(dispatcher_, std::move(task), Qt::QueuedConnection);
  }

  std::unique_ptr<WindowPeer> CreateWindow(Dialog& dialog, WindowPeer* owner) override {
    return MakeWindow(dialog, owner);
  }

  // When a responder is set, it answers and no box is built; otherwise the request's icon and
  // buttons are mapped to Qt's, and the box runs modally over the owner's widget.
  MessageResult ShowMessageBox(WindowPeer* owner, const MessageBoxRequest& request) override {
    if (auto responder = GetResponder()) return responder->AnswerMessageBox(request);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (request.icon) {
      case MessageIcon::kNone: break;
      case MessageIcon::kInformation: icon = QMessageBox::Information; break;
      case MessageIcon::kWarning: icon = QMessageBox::Warning; break;
      case MessageIcon::kError: icon = QMessageBox::Critical; break;
      case MessageIcon::kQuestion: icon = QMessageBox::Question; break;
    }
    QMessageBox::StandardButtons buttons;
    switch (request.buttons) {
      case MessageButtons::kOk: buttons = QMessageBox::Ok; break;
      case MessageButtons::kOkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
      case MessageButtons::kYesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
      case MessageButtons::kYesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    QMessageBox box(icon, Q(request.caption), Q(request.text), buttons, WidgetOf(owner));
    box.setDefaultButton(ToQt(request.defaultButton));
    // exec blocks in a nested event loop until a button or Escape ends the box, and returns the
    // StandardButton that ended it.
    switch (box.exec()) {
      case QMessageBox::Ok: return MessageResult::kOk;
      case QMessageBox::Yes: return MessageResult::kYes;
      case QMessageBox::No: return MessageResult::kNo;
      case QMessageBox::Cancel: return MessageResult::kCancel;
      default:
        // Closed without a button (Escape on a Yes/No box).
        return request.buttons == MessageButtons::kOk ? MessageResult::kOk
               : request.buttons == MessageButtons::kYesNo ? MessageResult::kNo
                                                            : MessageResult::kCancel;
    }
  }

  // Returns the first selected path, or nothing when the dialog is cancelled or accepted with no
  // selection; a responder's answer is returned as it is.
  std::optional<std::string> ShowFileDialog(WindowPeer* owner,
                                            const FileDialogRequest& request) override {
    if (auto responder = GetResponder()) return responder->AnswerFileDialog(request);
    QFileDialog dialog(WidgetOf(owner));
    ConfigureFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
      return std::nullopt;
    }
    return dialog.selectedFiles().first().toStdString();
  }

  // Only tells the responder that a dialog opened; without a responder it does nothing.
  void DialogOpened(Dialog& dialog) override {
    if (auto responder = GetResponder()) responder->DialogOpened(dialog);
  }

  void SetResponder(std::shared_ptr<Responder> responder) override {
    std::lock_guard<std::mutex> lock(mutex_);
    responder_ = std::move(responder);
  }
  // Returns a copy of the shared pointer, so the caller keeps the responder alive even if another
  // thread replaces it meanwhile.
  std::shared_ptr<Responder> GetResponder() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return responder_;
  }

 private:
  QObject* dispatcher_;  // lives as long as the program
  mutable std::mutex mutex_;  // guards responder_
  std::shared_ptr<Responder> responder_;
};

}  // namespace

// Makes a pattern match whatever the case by turning each letter into a bracket class of its two
// cases, so "*.hex" becomes "*.[hH][eE][xX]". Characters with no case stay as they are. "*.*" and
// "*" both become "*", so names without a dot match too.
QString ToQtPattern(const std::string& pattern) {
  if (pattern == "*.*" || pattern == "*") return QStringLiteral("*");
  QString out;
  for (const QChar c : Q(pattern)) {
    const QChar lower = c.toLower(), upper = c.toUpper();
    if (lower == upper) {
      out += c;
    } else {
      out += QLatin1Char('[') + lower + upper + QLatin1Char(']');
    }
  }
  return out;
}

// Builds one Qt name filter from the description and its patterns in parentheses: "All Files(*.*)"
// with pattern "*.*" gives "All Files(*.*) (*)".
QString ToQtFilter(const FileFilter& f) {
  QStringList patterns;
  for (const std::string& p : f.patterns) patterns << ToQtPattern(p);
  return Q(f.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
         QStringLiteral(")");
}

// Sets the mode, overwrite prompt, default suffix, filters and start directory from the request;
// it does not run the dialog.
void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request) {
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The request asks for a prompt, and Qt's option suppresses one, so the flag is inverted.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
  dialog.setOption(QFileDialog::ReadOnly, false);
  // The list shows the descriptions as they are written ("hex Files(*.hex)");
  // the patterns behind them are Qt's.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(Q(request.defaultExtension));
  QStringList filters;
  for (const FileFilter& f : request.filters) filters << ToQtFilter(f);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // An out-of-range filterIndex picks the nearest filter: with two filters, -1 selects the first
    // and 5 selects the second.
    int index = std::clamp(request.filterIndex, 0, static_cast<int>(filters.size()) - 1);
    dialog.selectNameFilter(filters[index]);
  }
  if (request.initialPath.empty()) return;
  // The directory of the current file; when the file or its directory has
  // gone since, the nearest directory above it that is still there.
  const QFileInfo info(Q(request.initialPath));
  QString directory = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
  // For a start of "/a/gone/deeper" it tries "/a/gone", then "/a", and so on; the loop stops once
  // a path's parent is the path itself, which is at the root.
  while (!QFileInfo(directory).isDir()) {
    const QString parent = QFileInfo(directory).absolutePath();
    if (parent == directory) break;
    directory = parent;
  }
  dialog.setDirectory(directory);
  // The file name is preselected only when the file's own directory is the one shown, so a
  // vanished directory never selects a name in another one.
  if (!info.isDir() && info.absolutePath() == directory) dialog.selectFile(info.fileName());
}

// Joins the filters with ";;", the separator of Qt's name-filter string.
QString ToQtFilter(const std::vector<FileFilter>& filters) {
  QStringList parts;
  for (const FileFilter& f : filters) parts << ToQtFilter(f);
  return parts.join(QStringLiteral(";;"));
}

// Adds every PNG under the resource directory, subdirectories included, so the icon carries each
// size compiled in; the icon is empty when there are none.
QIcon ProgramIcon() {
  QIcon icon;
  QDirIterator sizes(QStringLiteral(":/inscribo/icons"), {QStringLiteral("*.png")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (sizes.hasNext()) icon.addFile(sizes.next());
  return icon;
}

Backend& UseQtBackend(int& argc, char** argv) {
  // The static local runs the lambda once and thread-safely; later calls return the same backend,
  // whatever argc and argv they pass.
  static Backend* chosen = [&]() -> Backend* {
    if (!QApplication::instance()) {
      // The application object lives until the process ends.
      new QApplication(argc, argv);
    }
    // Closing the last window does not make the application quit, so a later dialog can still run
    // its event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    // Every window shows the program's icon; Wayland compositors find it
    // through the desktop entry of that name.
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("inscribo"));
    auto backend = std::make_unique<QtBackend>();
    // raw is taken before the move, because backend is empty afterwards.
    Backend* raw = backend.get();
    if (!InstallBackend(std::move(backend))) {
      std::fputs("inscribo: the Qt backend was asked for after another one\n", stderr);
      std::abort();
    }
    return raw;
  }();
  return *chosen;
}

// Runs the grab on the window thread and blocks until it ends; saved is written there and read
// only after the wait returns.
bool SaveScreenshot(Dialog& dialog, const std::string& path) {
  bool saved = false;
  RunOnWindowThreadAndWait([&] {
    QWidget* w = WidgetOf(dialog.Peer());
    if (!w) return;
    QFileInfo info(Q(path));
    // mkpath's result is not checked; a directory that cannot be made shows up as a failed save.
    QDir().mkpath(info.absolutePath());
    QPixmap shot = w->grab();
    saved = !shot.isNull() && shot.save(info.absoluteFilePath(), "PNG");
  });
  return saved;
}

// The predicate is checked before each wait, so one that is already true returns at once, even
// with a zero timeout.
bool WaitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  const auto slice = std::chrono::milliseconds(10);
  Backend* b = CurrentBackend();
  bool onWindowThread = b && b->IsWindowThread();
  for (;;) {
    if (predicate()) return true;
    auto now = Clock::now();
    if (now >= deadline) return false;
    // Each wait is at most 10 ms and never runs past the deadline; a remainder under 1 ms
    // truncates to 0 and is raised to 1, so 0.4 ms left waits 1 ms.
    auto wait = std::min<Clock::duration>(slice, deadline - now);
    int ms = static_cast<int>(
        std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()));
    // A local event loop lets timers, queued tasks and cross-thread calls reach the window thread
    // while it waits; a plain sleep there would stall them.
    if (onWindowThread) {
      // Sleeps in the event dispatcher until an event or the slice's end.
      QEventLoop loop;
      QTimer::singleShot(ms, &loop, &QEventLoop::quit);
      loop.exec();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
  }
}

}  // namespace inscribo::ui::qt
