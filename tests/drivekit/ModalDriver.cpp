#include "ModalDriver.h"

#include <QApplication>
#include <QDialog>

namespace jetdesk::drivekit::test {
namespace {

// How often the driver looks for the dialog and how many times, real ms: a guard against a
// hang, not a wait the tests count on.
constexpr int kTickMs = 10;
constexpr int kTicks = 1000;

}  // namespace

ModalDriver::ModalDriver(std::function<void(QWidget*)> act)
    : act_(std::move(act)), ticksLeft_(kTicks) {
  connect(&timer_, &QTimer::timeout, this, &ModalDriver::Tick);
  timer_.start(kTickMs);
}

void ModalDriver::Tick() {
  QWidget* widget = QApplication::activeModalWidget();
  if (widget != nullptr && !acted_) {
    acted_ = true;
    handled_ = widget;
    act_(widget);
    return;
  }
  if (acted_ && (handled_.isNull() || !handled_->isVisible())) {
    timer_.stop();
    return;
  }
  if (--ticksLeft_ > 0) return;
  failed_ = true;
  timer_.stop();
  if (auto* dialog = qobject_cast<QDialog*>(widget)) dialog->reject();
  if (widget != nullptr) widget->close();
}

}  // namespace jetdesk::drivekit::test
