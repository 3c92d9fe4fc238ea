/*
 * Shows message boxes and yes/no questions for callers on any thread. On its own thread it runs
 * the box at once. From another thread it posts the box to its own thread and blocks on the
 * condition variable until an answer comes or Shutdown. After Shutdown every call answers No,
 * waiting threads are woken, and an open box is closed with No.
 */
#include "shell/GuiPrompt.h"

#include <QApplication>
#include <QThread>
#include <memory>

#include "queue/PrintQueue.h"

namespace jetdesk {
namespace {

// The queue names no caption of its own, but this message has one.
constexpr std::string_view kStillPrintingCaption = "提示";

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon BoxIcon(PromptIcon icon) {
  // Exclamation, and any other value, falls through to Warning.
  switch (icon) {
    case PromptIcon::kQuestion:
      return QMessageBox::Question;
    case PromptIcon::kInformation:
      return QMessageBox::Information;
    case PromptIcon::kExclamation:
      break;
  }
  return QMessageBox::Warning;
}

// The style of a message shown without one.
PromptStyle StyleOf(std::string_view text) {
  PromptStyle style;
  // Only the still-printing message gets a caption; any other text is shown with the default
  // style.
  if (text == kStillPrintingMessage) style.caption = kStillPrintingCaption;
  return style;
}

}  // namespace

GuiPrompt::GuiPrompt(QObject* parent) : QObject(parent) {}

void GuiPrompt::ShowMessage(std::string_view text) {
  ShowStyledMessage(text, StyleOf(text));
}

bool GuiPrompt::AskYesNo(std::string_view text) {
  return AskStyledYesNo(text, PromptStyle{});
}

void GuiPrompt::ShowStyledMessage(std::string_view text, const PromptStyle& style) {
  Show(text, style, QMessageBox::Ok);
}

bool GuiPrompt::AskStyledYesNo(std::string_view text, const PromptStyle& style) {
  return Show(text, style, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void GuiPrompt::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    shuttingDown_ = true;
  }
  answered_.notify_all();
  if (openBox_) openBox_->done(QMessageBox::No);
}

QMessageBox::StandardButton GuiPrompt::Show(std::string_view text, const PromptStyle& style,
                                            QMessageBox::StandardButtons buttons) {
  if (shuttingDown_) return QMessageBox::No;
  const QString boxText = FromUtf8(text);
  const QString caption = FromUtf8(style.caption);
  const QMessageBox::Icon icon = BoxIcon(style.icon);
  // On the owning thread exec runs its own event loop, so no waiting is needed.
  if (QThread::currentThread() == thread()) return RunBox(boxText, caption, icon, buttons);

  struct Answer {
    bool given = false;                                    // the box was answered
    QMessageBox::StandardButton button = QMessageBox::No;  // what was pressed
  };
  // Shared, because the posted lambda can still run after a shutdown has released the waiter, and
  // the answer must outlive this call.
  auto answer = std::make_shared<Answer>();
  QMetaObject::invokeMethod(
      this,
      [this, answer, boxText, caption, icon, buttons] {
        const QMessageBox::StandardButton button = RunBox(boxText, caption, icon, buttons);
        {
          std::lock_guard lock(mutex_);
          answer->button = button;
          answer->given = true;
        }
        answered_.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  // The wait ends on an answer or on Shutdown, and a shutdown counts as No.
  answered_.wait(lock, [&] { return answer->given || shuttingDown_; });
  return answer->given ? answer->button : QMessageBox::No;
}

QMessageBox::StandardButton GuiPrompt::RunBox(const QString& text, const QString& caption,
                                              QMessageBox::Icon icon,
                                              QMessageBox::StandardButtons buttons) {
  if (shuttingDown_) return QMessageBox::No;
  QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
  // This lets Shutdown close the box that is open with done(No).
  openBox_ = &box;
  const int result = box.exec();
  openBox_ = nullptr;
  return static_cast<QMessageBox::StandardButton>(result);
}

}  // namespace jetdesk
