#pragma once
// Messages and questions of the core as modal message boxes on the user-interface thread.
// Another thread (the print thread) that asks waits until the box is answered, or until
// the program closes: then the wait ends with No and the box goes away.

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/UserPrompt.h"

namespace jetdesk {

class GuiPrompt final : public QObject, public UserPrompt {
  Q_OBJECT

 public:
  explicit GuiPrompt(QObject* parent = nullptr);

  void ShowMessage(std::string_view text) override;
  bool AskYesNo(std::string_view text) override;
  void ShowStyledMessage(std::string_view text, const PromptStyle& style) override;
  bool AskStyledYesNo(std::string_view text, const PromptStyle& style) override;

  // The program is closing: the open box is closed as answered No, waiting threads are
  // let go, and no further box is shown. On the user-interface thread.
  void Shutdown();
  // The print thread is being stopped (on the user-interface thread): as Shutdown.
  void Withdraw() override { Shutdown(); }
  bool ShuttingDown() const { return shuttingDown_; }

 private:
  // Runs the box here when on the user-interface thread, else hands it over and waits.
  // Returns the button pressed (No when the program closed meanwhile).
  QMessageBox::StandardButton Show(std::string_view text, const PromptStyle& style,
                                   QMessageBox::StandardButtons buttons);
  QMessageBox::StandardButton RunBox(const QString& text, const QString& caption,
                                     QMessageBox::Icon icon, QMessageBox::StandardButtons buttons);

  std::atomic<bool> shuttingDown_{false};  // Shutdown has run
  std::mutex mutex_;                       // guards the answers handed back to waiters
  std::condition_variable answered_;       // a box handed over was answered, or Shutdown
  QPointer<QMessageBox> openBox_;          // the box on screen; null when none
};

}  // namespace jetdesk
