/*
 * Builds the main window and carries each command to whoever handles it. One QAction is made per
 * entry of kCommandTexts, and the menus, the toolbar and the accelerators all share those actions.
 * A command goes first to the active pane, then to the window, then to the application, and an
 * action is enabled only while something on that route handles it. The service's callbacks can
 * arrive from the print thread, so most of them are posted to the widgets' thread. ShutDown stops
 * the timers, the prompts and the service once, from whichever comes first: the close or the
 * destructor.
 */
#include "shell/CMainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <chrono>

#include "config/ArchiveSetting.h"
#include "configview/CConfigDlg.h"
#include "configview/CConfigDlgEasy.h"
#include "historyview/HistoryDialog.h"
#include "historyview/ReprintMessage.h"
#include "keypad/CKeyboardView.h"
#include "preview/CMapView.h"
#include "queue/QueueCommands.h"
#include "queue/Reprint.h"
#include "queueview/CFileView.h"
#include "shell/AboutDialog.h"
#include "shell/MainStatusBar.h"
#include "shell/ShellCommands.h"
#include "shell/ToolbarPictures.h"

namespace jetdesk {
namespace {

// Commands that are not the queue's, with their menu texts.
struct CommandText {
  int command;       // command id
  const char* text;  // menu text; the tool tip for toolbar-only commands
};
// BuildActions makes one action per entry, so a command missing here has no action and Action
// returns null for it. An & marks the menu's mnemonic letter, and the text after the tab is shown
// as the shortcut column.
constexpr CommandText kCommandTexts[] = {
    {kCommandAddFiles, "添加打印文件(&O)"},
    {kCommandPrintFromPosition, "从指定位置打印(&A)"},
    {kCommandHistory, "打印记录(&H)"},
    {kCommandExit, "退出&X)"},
    {kCommandZoomIn, "+20%\t Shift  A"},
    {kCommandZoomOutMenu, "-20%\t Shift  Z"},
    {kCommandZoom100, "100%\t Shift  1"},
    {kCommandZoom50, "50%\t Shift  5"},
    {kCommandUserSettings, "用户设置(&C)"},
    {kCommandFactorySettings, "厂商设置(&F)"},
    {kCommandAbout, "关于本软件(&A)"},
    {kCommandPrint, "打印"},
    {kCommandCancel, "取消打印"},
    {kCommandZoomOut, "原图缩小显示"},
    {kCommandWholeDrawing, "显示全图"},
    {kCommandAddCopy, "增加打印次数"},
    {kCommandRemoveCopy, "减少打印次数"},
    {kCommandPrintPreview, "打印预览"},
    {kCommandToggleKeypad, "显示或隐藏软键盘"},
};

// The toolbar, left to right; 0 is a separator.
constexpr int kToolbar[] = {
    kCommandAddFiles,
    kCommandPrint,
    kCommandCancel,
    0,
    kCommandUserSettings,
    kCommandZoomIn,
    kCommandZoomOut,
    kCommandWholeDrawing,
    0,
    kCommandAddCopy,
    kCommandRemoveCopy,
    0,
    kCommandPrintPreview,
    kCommandToggleKeypad,
    kCommandAbout,
};

// Accelerators with a function here.
struct Accelerator {
  int command;           // command id
  QKeyCombination keys;  // the keys
};
// Each command here must appear in kCommandTexts: BuildActions looks its action up with operator[]
// and calls through the result directly.
const Accelerator kAccelerators[] = {
    {kCommandZoom100, Qt::SHIFT | Qt::Key_1}, {kCommandZoom50, Qt::SHIFT | Qt::Key_5},
    {kCommandZoomIn, Qt::SHIFT | Qt::Key_A},  {kCommandZoomOut, Qt::SHIFT | Qt::Key_Z},
    {kCommandAddFiles, Qt::CTRL | Qt::Key_O},
};

QString Utf8(std::string_view text) {
  // The size is passed explicitly, so the view need not end in a null.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Commands the window carries out whatever pane is active. This must agree with the branches of
// RunCommand.
bool FrameHandles(int command) {
  return command == kCommandExit || command == kCommandToggleKeypad || command == kCommandHistory;
}

// The application object: the About box, and Add files passed on to the queue view.
bool ApplicationHandles(int command) {
  return command == kCommandAbout || command == kCommandAddFiles;
}

}  // namespace

CMainFrame::CMainFrame(COrvixD4ServerDoc& document, QueueService& service, GuiPrompt& prompt,
                       const JobJournal& journal, QWidget* parent)
    : QMainWindow(parent),
      document_(document),
      service_(service),
      prompt_(prompt),
      journal_(journal),
      settings_(service, document.configPath, prompt) {
  setObjectName("CMainFrame");
  setWindowIcon(ProgramIcon());
  status_ = new MainStatusBar(this);
  setStatusBar(status_);
  // The actions come first because the menus and the toolbar fetch them through Action. The panes
  // and the status bar exist before FollowService because its callbacks reach them.
  BuildActions();
  BuildMenus();
  BuildToolbar();
  BuildPanes();
  FollowService();
  queueTimer_.setObjectName("1002");
  // Single-shot, because RunQueueTimers re-arms it with the delay the service reports.
  queueTimer_.setSingleShot(true);
  connect(&queueTimer_, &QTimer::timeout, this, &CMainFrame::RunQueueTimers);
  statusTimer_.setObjectName("1001");
  statusTimer_.setInterval(static_cast<int>(kStatusIntervalMs));
  connect(&statusTimer_, &QTimer::timeout, this, &CMainFrame::RefreshStatusPanes);
  // Walks up from the newly focused widget, so focus on a child of a pane activates that pane.
  // Focus that lands outside the three panes leaves the active pane as it was.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    for (QWidget* widget = now; widget != nullptr; widget = widget->parentWidget()) {
      if (widget == queueView_ || widget == keypad_ || widget == preview_) {
        ActivatePane(widget);
        return;
      }
    }
  });
  // Sets the initial route and, through UpdateEnabling, the initial enabled state of every action.
  ActivatePane(queueView_);
  resize(1024, 700);
}

CMainFrame::~CMainFrame() {
  // This does nothing more when closeEvent has already run ShutDown.
  ShutDown();
}

QAction* CMainFrame::Action(int command) const {
  // This uses find rather than operator[] so that an unknown id is not inserted.
  const auto found = actions_.find(command);
  return found == actions_.end() ? nullptr : found->second;
}

void CMainFrame::BuildActions() {
  for (const CommandText& entry : kCommandTexts) {
    auto* action = new QAction(QString::fromUtf8(entry.text), this);
    const int command = entry.command;
    action->setData(command);
    // A command without help text keeps the tool tip Qt derives from the action's text.
    const std::string_view help = HelpTextOf(command);
    if (!help.empty()) {
      action->setStatusTip(Utf8(StatusTipOf(help)));
      action->setToolTip(Utf8(ToolTipOf(help)));
    }
    const QIcon icon = ToolbarIcon(command);
    if (!icon.isNull()) action->setIcon(icon);
    connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    // Adding the action to the window keeps its shortcut live even when the action is on no
    // visible menu or toolbar.
    addAction(action);
    actions_[command] = action;
  }
  for (const Accelerator& accelerator : kAccelerators) {
    // The shortcut sits on the action, so an action disabled by UpdateEnabling also ignores its
    // keys.
    actions_[accelerator.command]->setShortcut(QKeySequence(accelerator.keys));
  }
  // F6 and Shift+F6 move between the panes.
  auto* next = new QShortcut(QKeySequence(Qt::Key_F6), this);
  connect(next, &QShortcut::activated, this, [this] { FocusNextPane(1); });
  auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
  connect(previous, &QShortcut::activated, this, [this] { FocusNextPane(-1); });
}

void CMainFrame::BuildMenus() {
  QMenu* print = menuBar()->addMenu(QString::fromUtf8("打印管理(&P)"));
  print->addAction(Action(kCommandAddFiles));
  print->addAction(Action(kCommandPrintFromPosition));
  print->addAction(Action(kCommandHistory));
  print->addSeparator();
  print->addAction(Action(kCommandExit));
  QMenu* view = menuBar()->addMenu(QString::fromUtf8("显示管理(&V)"));
  QMenu* zoom = view->addMenu(QString::fromUtf8("显示比例(&A)"));
  zoom->addAction(Action(kCommandZoomIn));
  zoom->addAction(Action(kCommandZoomOutMenu));
  zoom->addSeparator();
  zoom->addAction(Action(kCommandZoom100));
  zoom->addAction(Action(kCommandZoom50));
  QMenu* settings = menuBar()->addMenu(QString::fromUtf8("参数管理(&S)"));
  settings->addAction(Action(kCommandUserSettings));
  settings->addAction(Action(kCommandFactorySettings));
  QMenu* help = menuBar()->addMenu(QString::fromUtf8("帮助(&H)"));
  help->addAction(Action(kCommandAbout));
}

void CMainFrame::BuildToolbar() {
  QToolBar* toolbar = addToolBar(QString());
  toolbar->setObjectName("128");
  toolbar->setMovable(true);
  toolbar->setAllowedAreas(Qt::AllToolBarAreas);
  for (const int command : kToolbar) {
    if (command == 0) {
      toolbar->addSeparator();
    } else {
      toolbar->addAction(Action(command));
    }
  }
}

void CMainFrame::BuildPanes() {
  outer_ = new QSplitter(Qt::Vertical, this);
  outer_->setObjectName("outerSplitter");
  inner_ = new QSplitter(Qt::Horizontal, outer_);
  inner_->setObjectName("innerSplitter");
  queueView_ = new CFileView(service_, inner_);
  keypad_ = new CKeyboardView([this](int32_t code) { service_.printThread.Key(code); }, inner_);
  preview_ = new CMapView(document_, service_, outer_);
  queueView_->ShowCosts(CostTips::WithJournal(journal_));
  connect(queueView_, &CFileView::settingsRequested, this, &CMainFrame::OpenSettings);
  // Collapsible children let Layout give the hidden keypad a width of 0.
  for (QSplitter* splitter : {outer_, inner_}) splitter->setChildrenCollapsible(true);
  // Hidden at the start, which matches keypadHidden_ being true.
  keypad_->hide();
  setCentralWidget(outer_);
  // Layout reruns whenever the central splitter is resized; see eventFilter.
  outer_->installEventFilter(this);
  // Layout returns at once while the window has no width yet, and the resize filter lays the panes
  // out later.
  Layout();
}

void CMainFrame::FollowService() {
  // The print thread's news reaches the widgets on this thread only.
  service_.onKeypadLocked = [this](bool locked) {
    // A queued call runs the lambda on the keypad's thread, not on the print thread that reports
    // the lock.
    QMetaObject::invokeMethod(
        keypad_, [this, locked] { keypad_->SetJobRunning(locked); }, Qt::QueuedConnection);
  };
  // Until ShutDown removes it, JobFinished and ProgressChanged are called on this window.
  service_.AddObserver(*this);
  // What the print thread and the preparer post is run here soon, not at the next timer.
  service_.SetWake([this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Posts that are still queued when ShutDown runs do nothing.
          if (!shutDown_) service_.RunPosted();
        },
        Qt::QueuedConnection);
  });
  // The window shows each job's print preview while it prints.
  service_.queue.ShowJobPreviews(true);
  service_.onFramePrepared = [this] { preview_->FramePrepared(); };
  service_.queue.onPreviewChanged = [this](bool zoomReset) {
    QMetaObject::invokeMethod(
        preview_, [this, zoomReset] { preview_->PreviewChanged(zoomReset); }, Qt::QueuedConnection);
  };
  service_.onNotice = [this](const std::string& text) {
    // The text is converted before the post, so the queued lambda owns its own copy instead of the
    // caller's string.
    const QString shown = QString::fromStdString(text);
    QMetaObject::invokeMethod(
        status_, [this, shown] { status_->showMessage(shown); }, Qt::QueuedConnection);
  };
}

void CMainFrame::OpenSettings(int command, bool printing) {
  // The factory command opens the full dialog, and any other command opens the easy one. Both are
  // modal.
  if (command == kCommandFactorySettings) {
    CConfigDlg dialog(settings_, printing, this);
    dialog.exec();
  } else {
    CConfigDlgEasy dialog(settings_, printing, this);
    dialog.exec();
  }
}

void CMainFrame::StartTimers() {
  // The flag is set first because RunQueueTimers re-arms only while it is true. start(0) makes the
  // first run happen on the next pass of the event loop.
  timersStarted_ = true;
  queueTimer_.start(0);
  statusTimer_.start();
}

void CMainFrame::RunQueueTimers() {
  const auto start = std::chrono::steady_clock::now();
  // The service returns the delay in ms until its next timer falls due; it becomes the single shot
  // below.
  const uint64_t nextMs = service_.RunDueTimers();
  UpdateProgress();
  if (onQueueTimersRan) {
    // The elapsed time covers the due timers and the progress update together.
    onQueueTimersRan(std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count());
  }
  // No re-arming after ShutDown, and none when a caller drives this slot without StartTimers.
  if (!shutDown_ && timersStarted_) queueTimer_.start(static_cast<int>(nextMs));
}

void CMainFrame::RefreshStatusPanes() {
  status_->ShowTexts(service_.status);
}

void CMainFrame::UpdateProgress() {
  const JobGeometry& job = document_.preview.jobGeometry;
  status_->ShowProgress(
      ProgressPosition(service_.BandCursor(), job.bandCount, service_.JobHandedOver()));
}

void CMainFrame::ActivatePane(QWidget* pane) {
  activePane_ = pane;
  UpdateEnabling();
}

bool CMainFrame::Routed(int command) const {
  // This mirrors the order in RunCommand: a pane counts only while it is the active one.
  const bool paneHandles = (activePane_ == queueView_ && CFileView::Handles(command)) ||
                           (activePane_ == preview_ && CMapView::Handles(command));
  return paneHandles || FrameHandles(command) || ApplicationHandles(command);
}

void CMainFrame::UpdateEnabling() {
  for (const auto& [command, action] : actions_) action->setEnabled(Routed(command));
}

void CMainFrame::RunCommand(int command) {
  // A command the active pane handles never reaches the window, even when the window also handles
  // it. A command nobody handles does nothing.
  if (activePane_ == queueView_ && CFileView::Handles(command)) {
    queueView_->Execute(command);
  } else if (activePane_ == preview_ && CMapView::Handles(command)) {
    preview_->Execute(command);
  } else if (command == kCommandExit) {
    Exit();
  } else if (command == kCommandToggleKeypad) {
    ToggleKeypad();
  } else if (command == kCommandAbout) {
    About();
  } else if (command == kCommandHistory) {
    OpenHistory();
  } else if (command == kCommandAddFiles) {
    // When the active pane does not take it, Add files still goes to the queue view.
    queueView_->AddPrintFiles();
  }
}

void CMainFrame::FocusNextPane(int step) {
  // The cycle order is queue, keypad (only while shown), preview. If the active pane is not among
  // them, the cycle counts from the queue.
  std::vector<QWidget*> panes = {queueView_};
  if (KeypadShown()) panes.push_back(keypad_);
  panes.push_back(preview_);
  const auto count = static_cast<int>(panes.size());
  int at = 0;
  for (int i = 0; i < count; ++i) {
    if (panes[static_cast<size_t>(i)] == activePane_) at = i;
  }
  // C++ % keeps the sign, hence the added count. Example: 3 panes, at 0, step -1: (-1 % 3 + 3) % 3
  // = 2, so the preview.
  QWidget* next = panes[static_cast<size_t>(((at + step) % count + count) % count)];
  next->setFocus(Qt::ShortcutFocusReason);
  ActivatePane(next);
}

void CMainFrame::Layout() {
  // Before BuildPanes there are no splitters, and before the first show the width is 0.
  if (inner_ == nullptr) return;
  const int width = centralWidget()->width();
  if (width < 1) return;
  const int height = centralWidget()->height();
  // A splitter shares its size less the handle between its panes.
  outer_->setSizes(
      {kUpperRowHeight, std::max(0, height - kUpperRowHeight - outer_->handleWidth())});
  if (keypadHidden_) {
    inner_->setSizes({width, 0});
  } else {
    // Example: width 1000 with a 4 px handle gives 775 to the queue and 221 to the keypad.
    inner_->setSizes({width - kKeypadWidth, kKeypadWidth - inner_->handleWidth()});
  }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  // The panes follow the client area once it has its new size.
  if (watched == outer_ && event->type() == QEvent::Resize) Layout();
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::ToggleKeypad() {
  keypadHidden_ = !keypadHidden_;
  keypad_->setVisible(!keypadHidden_);
  // The splitter shows or hides the keypad's handle before the sizes are shared out.
  inner_->refresh();
  Layout();
  // This keeps commands from being routed to a pane that can no longer be seen.
  if (keypadHidden_ && activePane_ == keypad_) ActivatePane(queueView_);
}

void CMainFrame::About() {
  AboutDialog about(this);
  about.exec();
}

void CMainFrame::OpenHistory() {
  // The dialog is made once, as a child of the window, and is reused on later presses.
  if (history_ == nullptr) {
    // The work directory and the archive are taken as they are when the button is
    // pressed; the files are read and copied on the dialog's worker.
    auto prepare = [this](const JobRow& job) -> HistoryDialog::ReprintWork {
      return [job, work = service_.WorkDirectory(),
              archive = ArchiveFolderInUse(service_.Settings())] {
        return ReprintMessage(ReprintJob(job, work, archive), job.job.filePath);
      };
    };
    history_ = new HistoryDialog(journal_, prepare, this);
  }
  // Reload is called here only when the dialog is already visible.
  if (history_->isVisible()) history_->Reload();
  history_->show();
  history_->raise();
  history_->activateWindow();
}

void CMainFrame::JobFinished(EntryId /*id*/, const EndedJob& /*job*/) {
  if (history_ != nullptr && history_->isVisible()) history_->Reload();
}

bool CMainFrame::ConfirmEnd(const char* question) {
  // The check is repeated after the box, because StopBySignal closes an open question with No
  // through prompt_.Shutdown; a stop that arrives during the question therefore counts as Yes.
  if (stopRequested_) return true;
  const bool yes = prompt_.AskStyledYesNo(question, PromptStyle{});
  return yes || stopRequested_;
}

void CMainFrame::Exit() {
  // Exit asks only while a job is handed over. exitConfirmed_ then keeps closeEvent from asking a
  // second time.
  if (service_.JobHandedOver()) {
    if (!ConfirmEnd(kExitQuestion)) return;
    service_.queue.AbortCurrentJob();
  }
  exitConfirmed_ = true;
  close();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!exitConfirmed_ && service_.JobRunning()) {
    if (!ConfirmEnd(kCloseQuestion)) {
      // Ignoring the event leaves the window open and the job running.
      event->ignore();
      return;
    }
    service_.queue.AbortCurrentJob();
  }
  ShutDown();
  event->accept();
}

void CMainFrame::StopBySignal() {
  // The flag is set before the prompts shut, so a ConfirmEnd that is waiting returns true.
  stopRequested_ = true;
  service_.queue.AbortCurrentJob();
  exitConfirmed_ = true;
  // A question on screen (ours or the print thread's) is answered by the signal.
  prompt_.Shutdown();
  close();
}

void CMainFrame::ShutDown() {
  // Runs at most once. Clearing the wake and the observer stops the service from calling into a
  // window that is going away.
  if (shutDown_) return;
  shutDown_ = true;
  queueTimer_.stop();
  statusTimer_.stop();
  prompt_.Shutdown();
  service_.TearDown();
  service_.SetWake(nullptr);
  service_.RemoveObserver(*this);
}

void CMainFrame::ProgressChanged(int32_t /*percent*/) {
  // The percent is not used: UpdateProgress recomputes it from the band cursor on the window's
  // thread.
  QMetaObject::invokeMethod(this, &CMainFrame::UpdateProgress, Qt::QueuedConnection);
}

}  // namespace jetdesk
