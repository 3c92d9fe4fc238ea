/*
 * Builds the dialog that asks where printing should start: a line edit marked in centimetres, and
 * buttons for print, set and cancel. Run clears the field and shows the dialog modally. While it
 * is open, "设置" passes the parsed position to the callback given to Run and leaves the dialog
 * open. "打印" accepts, and the text is then parsed into cm, while "取消" leaves cm as it was.
 */
#include "queueview/CPositionDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "queue/QueueEntry.h"

namespace jetdesk {
namespace {

// The longest position text read, characters.
constexpr int kLongestPositionText = 259;

QPushButton* AddButton(QWidget* parent, QLayout* layout, const char* text, const char* id) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(id);
  // With auto-default off, no button becomes the dialog's default just by taking focus.
  button->setAutoDefault(false);
  layout->addWidget(button);
  return button;
}

}  // namespace

CPositionDlg::CPositionDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("149");
  setWindowTitle(QString::fromUtf8("请输入打印起始位置"));
  auto* fields = new QHBoxLayout;
  fields->addWidget(new QLabel(QString::fromUtf8("起始位置:"), this));
  edit_ = new QLineEdit(this);
  edit_->setObjectName("position");
  edit_->setMaxLength(kLongestPositionText);
  fields->addWidget(edit_);
  fields->addWidget(new QLabel(QString::fromUtf8("厘米"), this));
  auto* buttons = new QHBoxLayout;
  QPushButton* print = AddButton(this, buttons, "打印", "1");
  QPushButton* set = AddButton(this, buttons, "设置", "set");
  QPushButton* cancel = AddButton(this, buttons, "取消", "2");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  connect(print, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(set, &QPushButton::clicked, this, [this] {
    // The callback is set only while Run is inside exec, so a click at any other time does
    // nothing.
    if (setPressed_) setPressed_(PositionFromText(edit_->text().toStdString()));
  });
}

bool CPositionDlg::Run(float& cm, const std::function<void(float)>& setPressed) {
  setPressed_ = setPressed;
  edit_->clear();
  const bool accepted = exec() == QDialog::Accepted;
  // The callback is cleared once exec returns, so a later "设置" cannot call into a caller that has
  // already moved on.
  setPressed_ = nullptr;
  // cm is written only on acceptance; a cancelled dialog leaves the caller's value untouched.
  if (accepted) cm = PositionFromText(edit_->text().toStdString());
  return accepted;
}

}  // namespace jetdesk
