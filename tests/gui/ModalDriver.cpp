#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

namespace jetdesk::guitest {
namespace {

// How often the driver looks for the widget, and how many times, ms of real time: it is a
// guard against a hang, not a wait the tests count on. Generous, because a file dialog
// under the sanitizers on a busy machine has been seen to take over five seconds to open.
constexpr int kDriverTickMs = 10;
constexpr int kDriverTicks = 3000;

}  // namespace

std::function<void(QWidget*)> AnswerMessage(MessageSeen& seen, QMessageBox::StandardButton button) {
  return [&seen, button](QWidget* widget) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box == nullptr || box->button(button) == nullptr) {
      widget->close();
      return;
    }
    seen = {box->text(), box->windowTitle(), box->icon(), box->standardButtons()};
    box->button(button)->click();
  };
}

ModalDriver::ModalDriver(std::function<void(QWidget*)> act, bool popup)
    : act_(std::move(act)), popup_(popup), ticksLeft_(kDriverTicks) {
  connect(&timer_, &QTimer::timeout, this, &ModalDriver::Tick);
  timer_.start(kDriverTickMs);
}

void ModalDriver::Tick() {
  QWidget* widget = popup_ ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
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
  // Nothing to act on in time, or it stayed open: close it rather than hang.
  failed_ = true;
  timer_.stop();
  if (widget != nullptr) widget->close();
  if (auto* dialog = qobject_cast<QDialog*>(widget)) dialog->reject();
}

}  // namespace jetdesk::guitest
