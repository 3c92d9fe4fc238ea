#include "keypad/CKeyboardView.h"

#include <QGridLayout>
#include <QToolButton>

#include "keypad/KeyPictures.h"

namespace jetdesk {
namespace {

constexpr int kKeySide = 52;   // a key's size, px
constexpr int kIconSide = 32;  // its picture's size, px

struct KeyLayout {
  int id;          // KeypadKey
  int row;         // grid row, top first
  int column;      // grid column, left first
  int picture;     // KeyPicture; 0 for the key that shows text
  int code;        // the code sent to the controller
  bool duringJob;  // enabled while a job runs (otherwise while idle)
};

constexpr KeyLayout kKeys[] = {
    {kKeyTop, 0, 1, kPictureUp, 16, false},
    {kKeyMiddleLeft, 1, 0, kPictureLeft, 64, false},
    {kKeyCentre, 1, 1, kPictureCentre, 4, true},
    {kKeyMiddleRight, 1, 2, kPictureRight, 32, false},
    {kKeyLowerCentre, 2, 1, kPictureDown, 128, false},
    {kKeyReturn, 2, 2, 0, 1, true},
    {kKeyToggle, 3, 0, kPictureToggleOff, 2, true},
    {kKeyBottomCentre, 3, 1, kPictureFeed, 8, false},
    {kKeyBottomRight, 3, 2, kPictureHome, 160, false},
};
constexpr const char* kReturnText = "返回";

const KeyLayout* LayoutOf(int id) {
  for (const KeyLayout& entry : kKeys) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

}  // namespace

CKeyboardView::CKeyboardView(KeySender sendKey, QWidget* parent)
    : QWidget(parent), sendKey_(std::move(sendKey)) {
  setObjectName("CKeyboardView");
  auto* grid = new QGridLayout(this);
  for (const KeyLayout& entry : kKeys) {
    auto* key = new QToolButton(this);
    key->setObjectName(QString::number(entry.id));
    key->setFixedSize(kKeySide, kKeySide);
    key->setIconSize(QSize(kIconSide, kIconSide));
    if (entry.picture != 0) {
      key->setIcon(KeyIcon(entry.picture));
      key->setProperty("picture", entry.picture);
    } else {
      key->setText(QString::fromUtf8(kReturnText));
    }
    // Both keys that serve both states are enabled at start; the "during a job" ones
    // wait for the job.
    key->setEnabled(!entry.duringJob || entry.id == kKeyReturn);
    const int id = entry.id;
    connect(key, &QToolButton::clicked, this, [this, id] { Press(id); });
    grid->addWidget(key, entry.row, entry.column);
    keys_[entry.id] = key;
  }
  grid->setRowStretch(4, 1);
}

QAbstractButton* CKeyboardView::Key(int id) const {
  const auto found = keys_.find(id);
  return found == keys_.end() ? nullptr : found->second;
}

int CKeyboardView::TogglePicture() const {
  return toggleOn_ ? kPictureToggleOn : kPictureToggleOff;
}

void CKeyboardView::Press(int id) {
  const KeyLayout* entry = LayoutOf(id);
  if (entry == nullptr) return;
  // Only one key waits: a later press replaces the code before the print thread sends it.
  sendKey_(entry->code);
  if (id == kKeyToggle) FlipToggle();
}

void CKeyboardView::FlipToggle() {
  toggleOn_ = !toggleOn_;
  QAbstractButton* key = Key(kKeyToggle);
  key->setIcon(KeyIcon(TogglePicture()));
  key->setProperty("picture", TogglePicture());
}

void CKeyboardView::SetJobRunning(bool running) {
  for (const KeyLayout& entry : kKeys) {
    if (entry.id != kKeyReturn) keys_[entry.id]->setEnabled(entry.duringJob == running);
  }
  if (!running) FlipToggle();
}

}  // namespace jetdesk
