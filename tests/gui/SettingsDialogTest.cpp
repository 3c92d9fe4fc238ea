// The settings dialog and the quick settings dialog through their widgets: what saving
// reads back from the boxes, the clicks that act at once, the correction's "设置", the
// cartridge buttons, and the restricted mode while a job prints.

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "GuiTestSupport.h"
#include "config/ArchiveSetting.h"
#include "config/PrintConfigFields.h"
#include "config/QuickSettingsForm.h"
#include "config/SettingsDialogForm.h"
#include "configview/CConfigDlg.h"
#include "configview/CConfigDlgEasy.h"
#include "configview/SettingsKeeper.h"
#include "link/ControllerLink.h"
#include "queueview/CFileView.h"
#include "shell/CMainFrame.h"
#include "shell/MainStatusBar.h"

namespace jetdesk::guitest {
namespace {

// Keeps the messages the dialogs show.
class SeenMessages final : public UserPrompt {
 public:
  // Records each message in the order shown instead of opening a box.
  void ShowMessage(std::string_view text) override { texts.emplace_back(text); }
  // Each yes/no question is answered yes, so whatever a dialog asks to confirm goes ahead without
  // a window.
  bool AskYesNo(std::string_view) override { return true; }
  std::vector<std::string> texts;  // in order
};

// A started session, the dialogs' keeper over it, and the file it saves to.
struct Settings {
  SessionFixture fixture;
  SeenMessages messages;
  // Stays null when Start fails, so each test checks it before use.
  std::unique_ptr<SettingsKeeper> keeper;

  explicit Settings(const std::vector<std::string>& printSettings = {}) : fixture(printSettings) {
    if (!fixture.Start()) return;
    keeper = std::make_unique<SettingsKeeper>(*fixture.session->Service(),
                                              fixture.session->Document()->configPath, messages);
  }
  std::filesystem::path File() const { return fixture.session->Document()->configPath; }
  // Loads the file afresh into a new PrintConfig, so it shows only what was written, not the
  // keeper's record in memory.
  PrintConfig Saved() const {
    PrintConfig config;
    config.Load(File());
    return config;
  }
  // Changes the file (and the record, as a load would) before a dialog opens.
  void Change(const std::function<void(PrintConfig&)>& change) {
    PrintConfig config = Saved();
    change(config);
    config.Save(File());
    // The keeper is handed the reloaded file so its record matches the disk before a dialog reads
    // it, as after a load.
    keeper->Keep(Saved());
  }
  // The whole file as text, for checking that nothing was written at all.
  std::string FileText() const {
    std::ifstream file(File());
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  // The print thread, where a correction sent by 设置 waits.
  PrintThread& Thread() { return fixture.session->Service()->printThread; }
};

// insert() validates the result, unlike setText(). So the text goes in as a paste would, and the
// box can refuse it.
void SetText(QLineEdit* box, const QString& text) {
  box->clear();
  box->insert(text);
}

// A real mouse press and release, so clicked handlers run as for a user. The point sits at mid
// height near the left edge, inside the button whatever its width.
void Click(QAbstractButton* button) {
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
}

// Which of the dialog's controls accept input.
std::vector<std::string> EnabledControls(QWidget& dialog) {
  std::vector<std::string> enabled;
  // Only line edits and buttons are gathered. They must be named, enabled and not explicitly
  // hidden; isHidden() rather than isVisible() keeps controls on tab pages not shown at the time.
  for (QWidget* widget : dialog.findChildren<QWidget*>()) {
    const bool control = qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractButton*>(widget);
    if (control && widget->isEnabled() && !widget->objectName().isEmpty() && !widget->isHidden()) {
      enabled.push_back(widget->objectName().toStdString());
    }
  }
  // Sorted, so tests compare the names without depending on child order.
  std::sort(enabled.begin(), enabled.end());
  return enabled;
}

}  // namespace

class SettingsDialogTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Each box's read-back rule, one save per case.
  void savingReadsEachBoxByItsRule() {
    // A page and control id pick the box. saved is checked against both the file and the keeper's
    // record after the save.
    struct Case {
      int page, id;
      const char* typed;
      std::function<bool(const PrintConfig&)> saved;
    };
    // Box 10231 is in 512-byte blocks: 125 saves 64000 (125 × 512) and 126 saves the top, 64512.
    // 200 is held to 64512, and 3 or an empty box saves 2048. A scale of 0 saves 1.0, a jump of -5
    // saves 0, and width 123.9 saves 123.
    const Case cases[] = {
        {kPageAdvanced, 10231, "3", [](const PrintConfig& c) { return c.USBPACKAGESIZE == 2048; }},
        {kPageAdvanced, 10231, "125",
         [](const PrintConfig& c) { return c.USBPACKAGESIZE == 64000; }},
        {kPageAdvanced, 10231, "126",
         [](const PrintConfig& c) { return c.USBPACKAGESIZE == 64512; }},
        {kPageAdvanced, 10231, "200",
         [](const PrintConfig& c) { return c.USBPACKAGESIZE == 64512; }},
        {kPageAdvanced, 10231, "", [](const PrintConfig& c) { return c.USBPACKAGESIZE == 2048; }},
        {kPageAdvanced, kResolutionBox, "500",
         [](const PrintConfig& c) { return c.DPINumPerM == 6653; }},
        {kPagePrint, 10242, "0", [](const PrintConfig& c) { return c.XSCALE_T == 1.0f; }},
        {kPagePrint, 10051, "-5", [](const PrintConfig& c) { return c.XJUMP == 0; }},
        {kPageAdvanced, 11111, "123.9", [](const PrintConfig& c) { return c.MAXWIDTH == 123.0f; }},
    };
    for (const Case& c : cases) {
      // A fresh session per case, so one case's save cannot feed the next.
      Settings settings;
      QVERIFY(settings.keeper);
      CConfigDlg dialog(*settings.keeper, false);
      SetText(dialog.Widgets().Edit({c.page, c.id}), QString::fromUtf8(c.typed));
      // 1054 is the save button; nothing reaches the file before it is clicked.
      Click(dialog.findChild<QAbstractButton*>("1054"));
      QVERIFY2(c.saved(settings.Saved()), (std::to_string(c.id) + " typed " + c.typed).c_str());
      QVERIFY2(c.saved(settings.keeper->Current()), "the record the next job uses");
      // None of these values draws a warning.
      QVERIFY(settings.messages.texts.empty());
    }
  }

  void packetSizeIsShownInBlocksAndTheEncoderKeepsTheResolution() {
    Settings settings;
    QVERIFY(settings.keeper);
    settings.Change([](PrintConfig& c) { c.USBPACKAGESIZE = 64512; });
    CConfigDlg dialog(*settings.keeper, false);
    FormWidgets& w = dialog.Widgets();
    // 64512 bytes in the file show as 126 blocks, since 64512 / 512 = 126.
    QCOMPARE(w.Edit({kPageAdvanced, 10231})->text(), QString("126"));
    // "光栅尺" checked: the resolution typed becomes the linear scale's.
    w.Button({kPageFactory, 11031})->setChecked(true);
    SetText(w.Edit({kPageAdvanced, kResolutionBox}), "500");
    Click(dialog.findChild<QAbstractButton*>("1054"));
    const PrintConfig saved = settings.Saved();
    // The same typed 500 that saves DPINumPerM as 6653 in the cases above goes to the linear-scale
    // field here, with encoder type 0.
    QCOMPARE(saved.DPINumPerMLinear, 6653);
    QCOMPARE(saved.encoderType, 0);
  }

  void aStartPointBelowEightyIsWarnedAboutAndSaved() {
    for (const char* typed : {"79", "80"}) {
      Settings settings;
      QVERIFY(settings.keeper);
      CConfigDlg dialog(*settings.keeper, false);
      SetText(dialog.Widgets().Edit({kPagePrint, 1004}), typed);
      Click(dialog.findChild<QAbstractButton*>("1054"));
      // 79 draws a warning yet is saved as typed; 80 is saved without a word.
      const bool below = std::string(typed) == "79";
      QCOMPARE(settings.messages.texts, below ? std::vector<std::string>{"打印起始点必须大于80"}
                                              : std::vector<std::string>{});
      QCOMPARE(settings.Saved().EdLeftValue, below ? 79.0f : 80.0f);
    }
  }

  // A fitted cartridge's column B follows column A less the nozzle spacing; an unfitted
  // one's keeps its values.
  void cartridgeColumnsFollowTheirCheckBoxes() {
    Settings settings;
    QVERIFY(settings.keeper);
    settings.Change([](PrintConfig& c) {
      // Cartridge k uses indices 2(k-1) and 2(k-1)+1 of each column array. Cartridge 2 starts
      // fitted on both, with column B at 777 and 5.
      c.JetPrintHeadOpenStatus[2] = c.JetPrintHeadOpenStatus[3] = 1;
      c.JetPrintHeadValueX[3] = 777;
      c.JetPrintHeadValueY[3] = 5;
    });
    CConfigDlg dialog(*settings.keeper, false);
    FormWidgets& w = dialog.Widgets();
    w.Button({kPageSystem, 1082})->setChecked(true);  // cartridge 3
    // Cartridge 3's column A gets X 500. With spacing 29, its column B is saved as X 500 - 29 =
    // 471, with Y 7.
    SetText(w.Edit({kPageSystem, 1057}), "500");
    SetText(w.Edit({kPageSystem, 1059}), "7");
    SetText(w.Edit({kPageSystem, 1032}), "29");
    w.Button({kPageSystem, 1045})->setChecked(false);  // cartridge 2
    Click(dialog.findChild<QAbstractButton*>("1054"));
    const PrintConfig saved = settings.Saved();
    QCOMPARE(saved.JetPrintHeadOpenStatus[4], 1);
    QCOMPARE(saved.JetPrintHeadValueX[4], 500);
    QCOMPARE(saved.JetPrintHeadOpenStatus[5], 1);
    QCOMPARE(saved.JetPrintHeadValueX[5], 471);
    QCOMPARE(saved.JetPrintHeadValueY[5], 7);
    // Unticking cartridge 2 clears only its column A status. Column B's status 1 and its values
    // 777 and 5 stay as they were.
    QCOMPARE(saved.JetPrintHeadOpenStatus[2], 0);
    QCOMPARE(saved.JetPrintHeadOpenStatus[3], 1);
    QCOMPARE(saved.JetPrintHeadValueX[3], 777);
    QCOMPARE(saved.JetPrintHeadValueY[3], 5);
  }

  void boxesOfDigitsRefuseEverythingElse() {
    Settings settings;
    QVERIFY(settings.keeper);
    CConfigDlg dialog(*settings.keeper, false);
    QLineEdit* width = dialog.Widgets().Edit({kPageSystem, 1011});
    width->clear();
    QTest::keyClicks(width, "4a-5");
    // The letter and the minus sign are refused key by key, leaving 45.
    QCOMPARE(width->text(), QString("45"));
    width->insert("x9");  // pasted
    // An insert holding any non-digit is refused whole, so even its 9 is not taken.
    QCOMPARE(width->text(), QString("45"));
  }

  // A speed click shows that speed's correction at once; "保存" takes the box's value as
  // the correction but not as the speed's, "设置" as both and marks it to be sent.
  void speedClicksAndTheCorrectionButton() {
    Settings settings;
    QVERIFY(settings.keeper);
    // Low speed (UCSPEED 0) has correction 3 and high speed has 9, so each click's effect shows in
    // the box.
    settings.Change([](PrintConfig& c) {
      c.ENSPEED = true;
      c.UCSPEED = 0;
      c.EdLRCrcValueLow = 3;
      c.EdLRCrcValueHigh = 9;
    });
    {
      // Each dialog lives in its own block and is gone before the next one opens or the file is
      // read.
      CConfigDlg dialog(*settings.keeper, false);
      FormWidgets& w = dialog.Widgets();
      QCOMPARE(w.Edit({kPagePrint, kCorrectionBox})->text(), QString("3"));
      Click(w.Button({kPageAdvanced, 11211}));  // "高速"
      // Clicking high speed swaps the box to that speed's stored correction before any save.
      QCOMPARE(w.Edit({kPagePrint, kCorrectionBox})->text(), QString("9"));
      SetText(w.Edit({kPagePrint, kCorrectionBox}), "12");
      Click(dialog.findChild<QAbstractButton*>("1054"));
    }
    PrintConfig saved = settings.Saved();
    // After saving with 12 typed, high speed's correction is still 9, while the speed itself is
    // saved as 2.
    QCOMPARE(saved.EdLRCrcValueHigh, 9);
    QCOMPARE(saved.UCSPEED, 2);
    {
      CConfigDlg dialog(*settings.keeper, false);
      QLineEdit* box = dialog.Widgets().Edit({kPagePrint, kCorrectionBox});
      QCOMPARE(box->text(), QString("9"));
      SetText(box, "12");
      // kApplyCorrection writes 12 as both the correction and high speed's correction, and queues
      // 12 on the print thread.
      Click(dialog.Widgets().Button({kPagePrint, kApplyCorrection}));
      saved = settings.Saved();
      QCOMPARE(saved.EdLRCrcValue, 12);
      QCOMPARE(saved.EdLRCrcValueHigh, 12);
      QVERIFY(settings.Thread().CorrectionWaiting().has_value());
      QCOMPARE(settings.Thread().CorrectionWaiting()->value, 12);
      // Button 2 is 取消; the stored 12 outlives it, as the keeper's record shows.
      Click(dialog.findChild<QAbstractButton*>("2"));
    }
    QCOMPARE(settings.keeper->Current().EdLRCrcValueHigh, 12);
  }

  // An encoder click changes the record at once and "取消" keeps it so; the file does
  // not change and the next opening shows its values again.
  void anEncoderClickOutlivesCancelButNotTheNextOpening() {
    Settings settings;
    QVERIFY(settings.keeper);
    // The linear scale and the four-wire disk get different resolutions, 8000 and 7000, so the box
    // shows which one is active.
    settings.Change([](PrintConfig& c) {
      c.encoderType = 0;
      c.DPINumPerMLinear = 8000;
      c.DPINumPerMDisk4 = 7000;
    });
    const std::string before = settings.FileText();
    {
      CConfigDlg dialog(*settings.keeper, false);
      QCOMPARE(dialog.Widgets().Edit({kPageAdvanced, kResolutionBox})->text(), QString("8000"));
      // Choosing the four-wire disk shows its resolution at once.
      Click(dialog.Widgets().Button({kPageFactory, 11023}));  // "四线码盘"
      QCOMPARE(dialog.Widgets().Edit({kPageAdvanced, kResolutionBox})->text(), QString("7000"));
      Click(dialog.findChild<QAbstractButton*>("2"));
    }
    // After 取消 the record holds encoder type 3 and resolution 7000, while the file is unchanged
    // character for character.
    QCOMPARE(settings.keeper->Current().DPINumPerM, 7000);
    QCOMPARE(settings.keeper->Current().encoderType, 3);
    QCOMPARE(settings.FileText(), before);
    CConfigDlg again(*settings.keeper, false);
    // A new dialog shows the file's 8000 again, not the record's 7000.
    QCOMPARE(again.Widgets().Edit({kPageAdvanced, kResolutionBox})->text(), QString("8000"));
  }

  // Opened from the menu while a job prints: only the correction can change.
  void whilePrintingOnlyTheCorrectionCanChange() {
    Settings settings({"PRINTAUTO=1"});
    QVERIFY(settings.keeper);
    QVERIFY(settings.fixture.StartHeldJob("held.plt"));
    CMainFrame& frame = *settings.fixture.session->Frame();
    std::vector<std::string> usable;
    std::vector<std::string> titles;
    ModalDriver driver([&](QWidget* dialog) {
      // Taken while the dialog is open, before it is cancelled.
      usable = EnabledControls(*dialog);
      auto* tabs = dialog->findChild<QTabWidget*>("11202");
      for (int i = 0; tabs != nullptr && i < tabs->count(); ++i) {
        titles.push_back(tabs->tabText(i).toStdString());
      }
      dialog->findChild<QAbstractButton*>("2")->click();
    });
    // The queue pane is made active before 32784 opens the full dialog from the menu.
    frame.ActivatePane(frame.QueueView());
    frame.Action(32784)->trigger();
    QVERIFY(driver.Acted() && !driver.Failed());
    // Only four named controls stay usable, cancel (2) among them, and all six tabs are still
    // present.
    QCOMPARE(usable, (std::vector<std::string>{"1008", "10211", "1133", "2"}));
    QCOMPARE(titles,
             (std::vector<std::string>{"系统", "打印参数", "电机", "其它", "高级", "出厂设置"}));

    // Built directly with true while the job still prints. Setting the correction still writes 6
    // to the file and queues 6 for the print thread.
    CConfigDlg dialog(*settings.keeper, true);
    SetText(dialog.Widgets().Edit({kPagePrint, kCorrectionBox}), "6");
    Click(dialog.Widgets().Button({kPagePrint, kApplyCorrection}));
    QCOMPARE(settings.Saved().EdLRCrcValue, 6);
    QVERIFY(settings.Thread().CorrectionWaiting().has_value());
    QCOMPARE(settings.Thread().CorrectionWaiting()->value, 6);
  }

  // Both dialogs choose the work directory through the same chooser; nothing else
  // changes until saving.
  void browsingPutsTheChosenFolderIntoTheBox() {
    Settings settings;
    QVERIFY(settings.keeper);
    const QString chosen = QString::fromStdString(settings.fixture.folder.string());
    CConfigDlg full(*settings.keeper, false);
    CConfigDlgEasy quick(*settings.keeper, false);
    // The full dialog's browse button and box on the other page come first, then the quick
    // dialog's pair, each checked the same way.
    const std::pair<QAbstractButton*, QLineEdit*> choosers[] = {
        {full.Widgets().Button({kPageOther, kBrowseWorkPath}),
         full.Widgets().Edit({kPageOther, kWorkPathBox})},
        {quick.Widgets().Button({0, kQuickBrowse}), quick.Widgets().Edit({0, kQuickWorkPath})},
    };
    for (const auto& [browse, box] : choosers) {
      QString title;
      ModalDriver driver([&](QWidget* widget) {
        title = widget->windowTitle();
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        QVERIFY(dialog != nullptr);
        // Opened in the chosen folder with nothing typed: "选择" takes the folder itself.
        dialog->setDirectory(chosen);
        // Accepting with nothing typed takes the directory shown, here the fixture's folder.
        static_cast<QDialog*>(dialog)->accept();
      });
      browse->click();
      QVERIFY(driver.Acted() && !driver.Failed());
      QCOMPARE(title, QString::fromUtf8("请选择工作目录"));
      QCOMPARE(box->text(), chosen);
    }
    // Nothing was saved, so the file's work path is not the folder just chosen.
    QVERIFY(settings.Saved().WORKPATH != settings.fixture.folder.string());
  }

  // A work directory chosen in either dialog that is the archive folder (spelt otherwise
  // here) is taken with a word that archiving is then off; another folder is taken
  // silently. Saved, the archive setting stays as it was written, and is not used.
  void choosingTheArchiveFolderAsWorkDirectorySaysArchivingIsOff() {
    Settings settings;
    QVERIFY(settings.keeper);
    const std::filesystem::path archive = settings.fixture.folder / "archive";
    std::filesystem::create_directories(archive);
    // Written with a trailing slash, while the folder chosen below has none, so both spellings
    // must count as one folder.
    settings.Change(
        [&archive](PrintConfig& config) { config.ARCHIVEPATH = archive.string() + "/"; });
    CConfigDlg full(*settings.keeper, false);
    CConfigDlgEasy quick(*settings.keeper, false);
    const std::pair<QAbstractButton*, QLineEdit*> choosers[] = {
        {full.Widgets().Button({kPageOther, kBrowseWorkPath}),
         full.Widgets().Edit({kPageOther, kWorkPathBox})},
        {quick.Widgets().Button({0, kQuickBrowse}), quick.Widgets().Edit({0, kQuickWorkPath})},
    };
    const std::pair<std::filesystem::path, std::vector<std::string>> choices[] = {
        {settings.fixture.folder, {}},
        {archive, {"归档文件夹不能是工作目录，归档已关闭。"}},
    };
    for (const auto& [browse, box] : choosers) {
      for (const auto& [folder, said] : choices) {
        // Cleared for each choice, so only that choice's message is compared.
        settings.messages.texts.clear();
        const QString chosen = QString::fromStdString(folder.string());
        ModalDriver driver([&](QWidget* widget) {
          auto* dialog = qobject_cast<QFileDialog*>(widget);
          QVERIFY(dialog != nullptr);
          dialog->setDirectory(chosen);
          static_cast<QDialog*>(dialog)->accept();
        });
        browse->click();
        QVERIFY(driver.Acted() && !driver.Failed());
        // The box takes the folder either way; only the archive folder adds the message.
        QCOMPARE(box->text(), chosen);
        QCOMPARE(settings.messages.texts, said);
      }
    }
    // The quick dialog's last choice, the archive folder, is what gets saved.
    Click(quick.Widgets().Button({0, kQuickSaveAndExit}));
    QCOMPARE(settings.Saved().WORKPATH, archive.string());
    QCOMPARE(settings.Saved().ARCHIVEPATH, archive.string() + "/");
    // The archive path stays in the file, but ArchiveFolderInUse gives an empty string for the
    // record, so nothing is archived.
    QCOMPARE(ArchiveFolderInUse(settings.keeper->Current()), std::string());
  }

  // The window started with the work directory as its archive folder says so on its
  // status bar.
  void aWindowStartedWithTheWorkDirectoryAsArchiveSaysSo() {
    SessionFixture fixture;
    fixture.journal = fixture.folder / "journal.sqlite";
    // Appending a [JOURNAL] section makes the work folder the archive folder at start-up.
    std::ofstream(fixture.folder / "config.ini", std::ios::app)
        << "[JOURNAL]\nARCHIVEPATH=" << fixture.work.string() << "\n";
    QVERIFY(fixture.Start());
    // Delivers queued events, so the status message posted during start-up is shown before it is
    // read.
    SessionFixture::DeliverQueued();
    QCOMPARE(
        fixture.session->Frame()->Status()->currentMessage(),
        QString::fromStdString(fixture.work.string() + ": 归档文件夹不能是工作目录，归档已关闭。"));
  }

  // Which cartridges' position buttons are usable.
  void quickDialogEnablesTheFirstRunOfFittedCartridges() {
    struct Case {
      int heads;
      std::array<int, 4> fitted;
      std::vector<int> movable;
    };
    // In these cases a cartridge's buttons are on only when the first run of adjacent fitted slots
    // holds exactly JetPrintHead cartridges. With 2 heads, slots 2 and 3 pass, but slots 1 and 3
    // are not adjacent. With 4 heads, the run of slots 1 and 2 is too short.
    const Case cases[] = {
        {2, {0, 1, 1, 0}, {2, 3}},
        {2, {1, 0, 1, 0}, {}},
        {1, {0, 0, 1, 0}, {3}},
        {4, {1, 1, 0, 1}, {}},
    };
    for (const Case& c : cases) {
      Settings settings;
      QVERIFY(settings.keeper);
      settings.Change([&c](PrintConfig& config) {
        config.JetPrintHead = static_cast<uint8_t>(c.heads);
        // Slot k's fitted flag is its column A status, at index 2 × slot.
        for (size_t slot = 0; slot < 4; ++slot)
          config.JetPrintHeadOpenStatus[2 * slot] = c.fitted[slot];
      });
      CConfigDlgEasy dialog(*settings.keeper, false);
      std::vector<int> enabled;
      for (int k = 1; k <= 4; ++k) {
        const QuickCartridgeControls& ids = kQuickCartridges[static_cast<size_t>(k - 1)];
        const bool plus = dialog.Widgets().Button({0, ids.plus})->isEnabled();
        // The minus button and the position box must share the plus button's enabled state.
        QCOMPARE(dialog.Widgets().Button({0, ids.minus})->isEnabled(), plus);
        QCOMPARE(dialog.Widgets().Edit({0, ids.positionBox})->isEnabled(), plus);
        if (plus) enabled.push_back(k);
      }
      QCOMPARE(enabled, c.movable);
    }
  }

  // The buttons move both columns at once and put the record back into every box;
  // "放弃并退出" reloads the file over the moves.
  void quickDialogMovesCartridgesAndDiscardReloads() {
    Settings settings;
    QVERIFY(settings.keeper);
    settings.Change([](PrintConfig& c) {
      // One head with cartridge 2 fitted, its columns at 300 and 271, and paper width 150 in the
      // record.
      c.JetPrintHead = 1;
      c.JetPrintHeadOpenStatus[0] = 0;
      c.JetPrintHeadOpenStatus[2] = 1;
      c.JetPrintHeadValueX[2] = 300;
      c.JetPrintHeadValueX[3] = 271;
      c.MAXWIDTH = 150.0f;
    });
    CConfigDlgEasy dialog(*settings.keeper, false);
    FormWidgets& w = dialog.Widgets();
    SetText(w.Edit({0, kQuickPaperWidth}), "99");
    // Three presses on cartridge 2 move column A from 300 to 303 and column B from 271 to 274
    // together.
    for (int press = 0; press < 3; ++press) Click(w.Button({0, kQuickCartridges[1].plus}));
    QCOMPARE(w.Edit({0, kQuickCartridges[1].positionBox})->text(), QString("303"));
    // Each press refills every box from the record, so the 99 typed into paper width gives way to
    // the recorded 150.0.
    QCOMPARE(w.Edit({0, kQuickPaperWidth})->text(), QString("150.0"));
    QCOMPARE(settings.keeper->Current().JetPrintHeadValueX[3], 274);
    // Discard reloads the file, undoing the moves in the record.
    Click(w.Button({0, kQuickDiscardAndExit}));
    QCOMPARE(settings.keeper->Current().JetPrintHeadValueX[2], 300);
    QCOMPARE(settings.keeper->Current().JetPrintHeadValueX[3], 271);
  }

  void quickDialogKeepsTheLineWidthWithinOneToTen() {
    // 0 is raised to 1, 25 is lowered to 10, and 7 is kept.
    for (const auto& [typed, saved] : {std::pair{"0", 1}, std::pair{"25", 10}, std::pair{"7", 7}}) {
      Settings settings;
      QVERIFY(settings.keeper);
      CConfigDlgEasy dialog(*settings.keeper, false);
      SetText(dialog.Widgets().Edit({0, kQuickLineWidth}), typed);
      // The start point of 79 draws the warning each time, yet the save still goes through.
      SetText(dialog.Widgets().Edit({0, kQuickStartPoint}), "79");
      Click(dialog.Widgets().Button({0, kQuickSaveAndExit}));
      QCOMPARE(settings.Saved().ELineWidth, saved);
      QCOMPARE(settings.messages.texts, std::vector<std::string>{"打印起始点必须大于80"});
      // What config show lists for the file.
      PrintConfig listed;
      listed.Load(settings.File());
      // The listing of the saved file shows the clamped width as a plain integer.
      const auto fields = ListConfigFields(listed);
      const auto width = std::find_if(fields.begin(), fields.end(), [](const auto& field) {
        return field.first == "ELineWidth";
      });
      QVERIFY(width != fields.end());
      QCOMPARE(width->second, std::to_string(saved));
    }
  }

  // Opened from the toolbar while a job prints: only the correction, "设置" and
  // "放弃并退出".
  void quickDialogWhilePrinting() {
    Settings settings({"PRINTAUTO=1"});
    QVERIFY(settings.keeper);
    QVERIFY(settings.fixture.StartHeldJob("held.plt"));
    CMainFrame& frame = *settings.fixture.session->Frame();
    std::vector<std::string> usable;
    ModalDriver driver([&](QWidget* dialog) {
      usable = EnabledControls(*dialog);
      dialog->findChild<QAbstractButton*>("2")->click();
    });
    frame.ActivatePane(frame.QueueView());
    // 32824 on the toolbar opens the quick dialog while held.plt prints.
    frame.Action(32824)->trigger();
    QVERIFY(driver.Acted() && !driver.Failed());
    // Three named controls stay usable; 2 among them is the one that closes the dialog.
    QCOMPARE(usable, (std::vector<std::string>{"1134", "1135", "2"}));
  }
};

QObject* NewSettingsDialogTest() {
  return new SettingsDialogTest;
}

}  // namespace jetdesk::guitest

#include "SettingsDialogTest.moc"
