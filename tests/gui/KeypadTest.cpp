// The control keypad: a press leaves its code for the print thread, which sends it with
// command 202; the print thread locks the keys for a job and flips the toggle key after it.

#include <QAbstractButton>
#include <QTest>

#include "GuiTestSupport.h"
#include "keypad/CKeyboardView.h"
#include "keypad/KeyPictures.h"
#include "link/ControllerLink.h"
#include "shell/CMainFrame.h"

namespace jetdesk::guitest {
namespace {

// The codes sent with command 202 so far.
std::vector<int> KeysSent(const WireTap& tap) {
  std::vector<int> codes;
  for (const SentCommand& command : tap.Commands()) {
    if (command.code == kCmdKey) codes.push_back(command.first);
  }
  return codes;
}

void Press(CKeyboardView& keypad, int key) {
  QTest::mouseClick(keypad.Key(key), Qt::LeftButton);
}

// Shows the keypad and waits until the print thread stands at its next command.
CKeyboardView& HeldKeypad(SessionFixture& fixture) {
  CMainFrame& frame = *fixture.session->Frame();
  frame.Action(32831)->trigger();
  fixture.tap->holdPipe = kCommandPipe;
  SessionFixture::Eventually([&] { return fixture.tap->Holding(); });
  return *frame.Keypad();
}

}  // namespace

class KeypadTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aPressIsSentOnceWithItsCode() {
    SessionFixture fixture;
    QVERIFY(fixture.Start());
    CKeyboardView& keypad = HeldKeypad(fixture);
    QVERIFY(fixture.tap->Holding());
    Press(keypad, kKeyTop);
    QVERIFY(KeysSent(*fixture.tap).empty());  // nothing goes from the window itself
    fixture.tap->Release();
    QVERIFY(SessionFixture::Eventually([&] { return !KeysSent(*fixture.tap).empty(); }));
    // Later polls do not send it again.
    const size_t commands = fixture.tap->Commands().size();
    QVERIFY(
        SessionFixture::Eventually([&] { return fixture.tap->Commands().size() > commands + 20; }));
    QCOMPARE(KeysSent(*fixture.tap), std::vector<int>({16}));
  }

  void twoQuickPressesSendOnlyTheSecond() {
    SessionFixture fixture;
    QVERIFY(fixture.Start());
    CKeyboardView& keypad = HeldKeypad(fixture);
    QVERIFY(fixture.tap->Holding());
    Press(keypad, kKeyMiddleLeft);
    Press(keypad, kKeyBottomRight);
    fixture.tap->Release();
    QVERIFY(SessionFixture::Eventually([&] { return !KeysSent(*fixture.tap).empty(); }));
    const size_t commands = fixture.tap->Commands().size();
    QVERIFY(
        SessionFixture::Eventually([&] { return fixture.tap->Commands().size() > commands + 20; }));
    QCOMPARE(KeysSent(*fixture.tap), std::vector<int>({160}));
  }

  void keysAreLockedDuringAJobAndTheToggleKeyFlips() {
    SessionFixture fixture({"PRINTAUTO=1"});
    QVERIFY(fixture.Start());
    CMainFrame& frame = *fixture.session->Frame();
    frame.Action(32831)->trigger();
    CKeyboardView& keypad = *frame.Keypad();
    const int idleKeys[] = {kKeyTop,         kKeyMiddleLeft,   kKeyMiddleRight,
                            kKeyLowerCentre, kKeyBottomCentre, kKeyBottomRight};
    const int jobKeys[] = {kKeyCentre, kKeyToggle};
    const auto locked = [&](bool forJob) {
      for (int key : idleKeys) {
        if (keypad.Key(key)->isEnabled() == forJob) return false;
      }
      for (int key : jobKeys) {
        if (keypad.Key(key)->isEnabled() != forJob) return false;
      }
      return keypad.Key(kKeyReturn)->isEnabled();
    };
    QVERIFY(locked(false));
    QCOMPARE(keypad.Key(kKeyReturn)->text(), QString::fromUtf8("返回"));
    QCOMPARE(keypad.TogglePicture(), int{kPictureToggleOff});

    QVERIFY(fixture.StartHeldJob("a.plt"));
    QVERIFY(SessionFixture::Eventually([&] { return locked(true); }));
    Press(keypad, kKeyToggle);
    QCOMPARE(keypad.TogglePicture(), int{kPictureToggleOn});
    QCOMPARE(keypad.Key(kKeyToggle)->property("picture").toInt(), int{kPictureToggleOn});
    Press(keypad, kKeyToggle);
    QCOMPARE(keypad.TogglePicture(), int{kPictureToggleOff});

    fixture.tap->Release();
    QVERIFY(SessionFixture::Eventually([&] { return locked(false); }));
    // The end of the job flips the toggle key without a press, and the pressed code went.
    QCOMPARE(keypad.TogglePicture(), int{kPictureToggleOn});
    QVERIFY(SessionFixture::Eventually(
        [&] { return KeysSent(*fixture.tap) == std::vector<int>({2}); }));
  }
};

QObject* NewKeypadTest() {
  return new KeypadTest;
}

}  // namespace jetdesk::guitest

#include "KeypadTest.moc"
