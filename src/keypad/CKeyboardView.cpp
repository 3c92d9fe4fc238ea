#include "keypad/CKeyboardView.h"

#include <QGridLayout>
#include <QToolButton>

#include "keypad/KeyPictures.h"

namespace jetdesk {
namespace {

constexpr int kKeySide = 52;   // a key's size, px
constexpr int kIconSide = 32;  // its picture's size, px

struct KeySpec {
  int id;          // KeypadKey
  int row;         // grid row, top first
  int column;      // grid column, left first
  int picture;     // KeyPicture; 0 for the key that shows text
  int code;        // the code sent to the controller
  bool duringJob;  // enabled while a job runs (otherwise while idle)
};

constexpr KeySpec kKeys[] = {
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

const KeySpec* SpecOf(int id) {
  for (const KeySpec& spec : kKeys) {
    if (spec.id == id) return &spec;
  }
  return nullptr;
}

}  // namespace

CKeyboardView::CKeyboardView(KeyHandOff handOff, QWidget* parent)
    : QWidget(parent), handOff_(handOff) {
  setObjectName("CKeyboardView");
  auto* grid = new QGridLayout(this);
  for (const KeySpec& spec : kKeys) {
    auto* key = new QToolButton(this);
    key->setObjectName(QString::number(spec.id));
    key->setFixedSize(kKeySide, kKeySide);
    key->setIconSize(QSize(kIconSide, kIconSide));
    if (spec.picture != 0) {
      key->setIcon(KeyIcon(spec.picture));
      key->setProperty("picture", spec.picture);
    } else {
      key->setText(QString::fromUtf8(kReturnText));
    }
    // Both keys that serve both states are enabled at start; the "during a job" ones
    // wait for the job.
    key->setEnabled(!spec.duringJob || spec.id == kKeyReturn);
    const int id = spec.id;
    connect(key, &QToolButton::clicked, this, [this, id] { Press(id); });
    grid->addWidget(key, spec.row, spec.column);
    keys_[spec.id] = key;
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
  const KeySpec* spec = SpecOf(id);
  if (spec == nullptr) return;
  // Only one key waits: a later press replaces the code before the print thread sends it.
  handOff_.code = spec->code;
  handOff_.pending = true;
  if (id == kKeyToggle) FlipToggle();
}

void CKeyboardView::FlipToggle() {
  toggleOn_ = !toggleOn_;
  QAbstractButton* key = Key(kKeyToggle);
  key->setIcon(KeyIcon(TogglePicture()));
  key->setProperty("picture", TogglePicture());
}

void CKeyboardView::SetJobRunning(bool running) {
  for (const KeySpec& spec : kKeys) {
    if (spec.id != kKeyReturn) keys_[spec.id]->setEnabled(spec.duringJob == running);
  }
  if (!running) FlipToggle();
}

}  // namespace jetdesk
