#pragma once
// The main window: toolbar, menus and accelerators, the three panes in two splitters (queue
// and keypad above, preview below), the status bar with its progress bar, the routing and
// enabling of commands by the active pane, and the two ways out with their questions.

#include <QMainWindow>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>

#include "configview/SettingsKeeper.h"
#include "journal/JobJournal.h"
#include "queue/QueueService.h"
#include "shell/GuiPrompt.h"

class QSplitter;

namespace jetdesk {

class CFileView;
class CKeyboardView;
class CMapView;
class HistoryDialog;
class MainStatusBar;

// Asked by Exit while an entry prints.
inline constexpr const char* kExitQuestion =
    "打印进行中，结束程序会导致打印任务中断，您是否真的要强行结束程序。   ";
// Asked by closing the window while the print thread runs a job.
inline constexpr const char* kCloseQuestion =
    "打印进行中，结束程序会导致打印任务中断，您是否真的要强行结束程序！   ";

// Layout of the panes, px.
inline constexpr int kUpperRowHeight = 250;  // queue and keypad
inline constexpr int kKeypadWidth = 225;     // the queue column gives this up to the keypad

class CMainFrame final : public QMainWindow, public QueueObserver {
  Q_OBJECT

 public:
  // `journal` is read by "打印记录" and must outlive the window.
  CMainFrame(COrvixD4ServerDoc& document, QueueService& service, GuiPrompt& prompt,
             const JobJournal& journal, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // The action of `command` in the menus and the toolbar; null when none has it.
  QAction* Action(int command) const;
  CFileView* QueueView() const { return queueView_; }
  CKeyboardView* Keypad() const { return keypad_; }
  CMapView* Preview() const { return preview_; }
  MainStatusBar* Status() const { return status_; }
  // "打印记录" once it has been opened; null before.
  HistoryDialog* History() const { return history_; }
  QSplitter* UpperRow() const { return inner_; }
  bool KeypadShown() const { return !keypadHidden_; }
  // The pane that receives commands first.
  QWidget* ActivePane() const { return activePane_; }
  void ActivatePane(QWidget* pane);

  // Sends `command` along the route: active pane, frame, application.
  void RunCommand(int command);
  // Starts the two timers (the queue's, the status bar's).
  void StartTimers();

  // Told how long each run of the queue's timers took on this thread, ns: a timed scan
  // may prepare a job here, which the figures of the window count apart. May be empty.
  std::function<void(int64_t elapsedNs)> onQueueTimersRan;

 public Q_SLOTS:
  // The queue's timers that are due; re-arms itself for the next.
  void RunQueueTimers();
  // The status timer: the status texts into panes 2 to 6.
  void RefreshStatusPanes();
  // The progress bar from the job's band cursor.
  void UpdateProgress();
  // A stop signal: end as a Yes to the close question would.
  void StopBySignal();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolbar();
  void BuildPanes();
  void FollowService();
  // QueueObserver: a job ended: "打印记录", when open, lists it.
  void JobFinished(EntryId id, const EndedJob& job) override;
  // QueueObserver, print thread: the progress bar follows on the window's thread.
  void ProgressChanged(int32_t percent) override;
  // Sets the splitters to their ideal sizes.
  void Layout();
  void ToggleKeypad();
  // Runs the settings dialog of `command` (32824 or 32784), restricted while `printing`.
  void OpenSettings(int command, bool printing);
  void Exit();
  void About();
  // Shows "打印记录" beside the window (made on first use), its jobs read afresh.
  void OpenHistory();
  // Whether an object on the route from the active pane carries out `command`.
  bool Routed(int command) const;
  void UpdateEnabling();
  void FocusNextPane(int step);
  // Asks the exit or close question; true for Yes or when a stop signal settled it.
  bool ConfirmEnd(const char* question);
  void ShutDown();

  COrvixD4ServerDoc& document_;
  QueueService& service_;
  GuiPrompt& prompt_;
  const JobJournal& journal_;        // what "打印记录" lists
  SettingsKeeper settings_;          // where the settings dialogs read and leave the record
  std::map<int, QAction*> actions_;  // by command id
  CFileView* queueView_ = nullptr;
  CKeyboardView* keypad_ = nullptr;
  CMapView* preview_ = nullptr;
  MainStatusBar* status_ = nullptr;
  HistoryDialog* history_ = nullptr;
  QSplitter* outer_ = nullptr;              // upper row above the preview
  QSplitter* inner_ = nullptr;              // queue beside the keypad
  QWidget* activePane_ = nullptr;           // receives commands first
  bool keypadHidden_ = true;                // the keypad is hidden (as at start)
  bool exitConfirmed_ = false;              // Exit has asked already; closing asks nothing more
  bool shutDown_ = false;                   // ShutDown has run
  bool timersStarted_ = false;              // StartTimers has run (tests drive them instead)
  std::atomic<bool> stopRequested_{false};  // a stop signal arrived
  QTimer queueTimer_;                       // the queue's scan and status timers
  QTimer statusTimer_;                      // the status bar's refresh
};

}  // namespace jetdesk
