#pragma once
// Acts on the next modal dialog (a message box, the about box) from inside its event loop,
// so a test never hangs on one: when none opens in time, or `act` leaves it open, the
// driver closes it and Failed() says so.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace jetdesk::drivekit::test {

class ModalDriver final : public QObject {
 public:
  explicit ModalDriver(std::function<void(QWidget*)> act);
  bool Acted() const { return acted_; }
  bool Failed() const { return failed_; }

 private:
  void Tick();

  std::function<void(QWidget*)> act_;
  QTimer timer_;
  int ticksLeft_;  // looks left before giving up
  bool acted_ = false;
  bool failed_ = false;
  QPointer<QWidget> handled_;  // the dialog acted on
};

}  // namespace jetdesk::drivekit::test
