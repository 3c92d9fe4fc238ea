#pragma once
// A driver for modal dialogs and popups that fails instead of hanging, for the tests of
// every window and dialog.

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace jetdesk::guitest {

// Acts on the next modal widget (or popup menu) that opens, from inside its event loop.
// When none opens in time, or `act` leaves it open, it is closed and Failed() says so.
class ModalDriver final : public QObject {
 public:
  explicit ModalDriver(std::function<void(QWidget*)> act, bool popup = false);
  // Whether the driver has acted.
  bool Acted() const { return acted_; }
  // Whether a widget had to be closed by force.
  bool Failed() const { return failed_; }

 private:
  void Tick();

  std::function<void(QWidget*)> act_;
  bool popup_;  // looks for a popup menu instead of a modal widget
  QTimer timer_;
  int ticksLeft_;  // ticks before giving up
  bool acted_ = false;
  bool failed_ = false;
  QPointer<QWidget> handled_;  // the widget acted on
};

// What a message box said, as a test reads it back.
struct MessageSeen {
  QString text;                                  // its text
  QString caption;                               // its window title
  QMessageBox::Icon icon = QMessageBox::NoIcon;  // its icon
  QMessageBox::StandardButtons buttons;          // the buttons it offered
};

// An action for ModalDriver: records the message box in `seen` and clicks `button`.
std::function<void(QWidget*)> AnswerMessage(MessageSeen& seen,
                                            QMessageBox::StandardButton button = QMessageBox::Ok);

}  // namespace jetdesk::guitest
