#pragma once
// The control keypad: nine keys whose presses leave a one-byte key code for the print
// thread, which sends it to the controller at its next poll. Nothing is sent from here.
// The print thread locks the movement keys during a job; its news arrives as queued
// signals.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>

class QAbstractButton;

namespace jetdesk {

// Ids of the keys.
enum KeypadKey : int {
  kKeyTop = 11381,
  kKeyMiddleLeft = 11391,
  kKeyCentre = 1143,
  kKeyMiddleRight = 1140,
  kKeyLowerCentre = 1141,
  kKeyReturn = 1144,
  kKeyToggle = 1142,
  kKeyBottomCentre = 1145,
  kKeyBottomRight = 1146,
};

// Hands a key code to the print thread; returns at once.
using KeySender = std::function<void(int32_t code)>;

class CKeyboardView final : public QWidget {
  Q_OBJECT

 public:
  CKeyboardView(KeySender sendKey, QWidget* parent = nullptr);

  // The key with id `id`; null for an unknown id.
  QAbstractButton* Key(int id) const;
  // The picture the toggle key shows now (a KeyPicture).
  int TogglePicture() const;

 public Q_SLOTS:
  // The print thread locked the keys for a job (true) or freed them at its end (false);
  // the end of a job also flips the toggle key's picture.
  void SetJobRunning(bool running);

 private:
  void Press(int id);
  void FlipToggle();

  KeySender sendKey_;                     // where a pressed key's code goes
  std::map<int, QAbstractButton*> keys_;  // by key id
  bool toggleOn_ = false;                 // the toggle key shows its second picture
};

}  // namespace jetdesk
