// The queue's list pane: its columns, the context menu's enabling, the commands through
// the paths a user takes, the position dialog and the start-up file manager.

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <fstream>

#include "GuiTestSupport.h"
#include "queueview/CFileView.h"
#include "shell/CMainFrame.h"

namespace jetdesk::guitest {
namespace {

QString U(const char* text) {
  return QString::fromUtf8(text);
}

// What a context menu offered: enabled state by command; empty when no menu opened.
using MenuState = std::map<int, bool>;

// Right-clicks row `row` of the list (or an empty spot when -1) and takes `choose` from the
// menu (0: closes it). Returns what the menu offered.
MenuState RightClick(CFileView& view, int row, int choose = 0) {
  // For -1 the point is 5 pixels inside the viewport's bottom-left corner, below the few rows
  // these tests list. Otherwise it is the centre of the row's column 1 cell, the file name.
  const QPoint at = row < 0 ? QPoint(5, view.viewport()->height() - 5)
                            : view.visualRect(view.model()->index(row, 1)).center();
  MenuState offered;
  // The handler is registered before the event is sent, so it is ready when the view opens its
  // menu. If no menu opens, the handler never runs and offered stays empty.
  ModalDriver driver(
      [&](QWidget* widget) {
        auto* menu = qobject_cast<QMenu*>(widget);
        QAction* chosen = nullptr;
        // Each non-separator action is recorded under its data() number, the command id the tests
        // check. A command listed twice would keep only its last state.
        for (QAction* action : menu->actions()) {
          if (action->isSeparator()) continue;
          offered[action->data().toInt()] = action->isEnabled();
          if (action->data().toInt() == choose) chosen = action;
        }
        // Choosing goes through the active action and Return, as a keyboard user would. The
        // command therefore runs through the menu's own triggering, not a direct trigger() call.
        if (chosen != nullptr) {
          menu->setActiveAction(chosen);
          QTest::keyClick(menu, Qt::Key_Return);
        } else {
          menu->close();
        }
      },
      true);
  // The reason is Mouse and the position is in viewport coordinates, with the global position
  // mapped from it, as a real right-click delivers.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
  QApplication::sendEvent(view.viewport(), &event);
  return offered;
}

// Clicks the centre of the row's column 1 cell. With Qt::ControlModifier the click adds the row to
// the selection, which the view's extended selection mode allows.
void ClickRow(CFileView& view, int row, Qt::KeyboardModifiers modifiers = {}) {
  QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers,
                    view.visualRect(view.model()->index(row, 1)).center());
}

// Reads one string field of each entry through a pointer to member, in the service queue's order.
// Order checks therefore go by the queue itself, not by what the view paints.
std::vector<std::string> Column(JetdeskSession& session, std::string QueueEntry::*field) {
  std::vector<std::string> texts;
  for (const QueueEntry& entry : session.Service()->queue.Rows()) texts.push_back(entry.*field);
  return texts;
}

// Adds `count` held files x0.plt, x1.plt, ... and lists them.
void AddHeldFiles(SessionFixture& fixture, int count) {
  // The files are only written here. Advancing the fixture's timers by kFirstScanAfterMs lets the
  // first scan bring them into the queue.
  for (int i = 0; i < count; ++i) fixture.AddPlotFile("x" + std::to_string(i) + ".plt");
  fixture.RunTimersAfter(kFirstScanAfterMs);
}

}  // namespace

// Qt Test runs each private slot below as one test. Each test builds its own SessionFixture, so no
// queue, file or setting carries over from one test to the next.
class QueueViewTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void listHasItsColumns() {
    SessionFixture fixture;
    QVERIFY(fixture.Start());
    CFileView& view = *fixture.session->Frame()->QueueView();
    // The other tests read cells by these indices: 0 is the status, 1 the full file name, 2 the
    // copy count, 3 the size and 4 the remark.
    const char* headers[] = {"是否打印", "文件全名", "打印份数", "尺寸", "备注"};
    const int widths[] = {100, 300, 80, 300, 150};
    for (int column = 0; column < 5; ++column) {
      QCOMPARE(view.model()->headerData(column, Qt::Horizontal).toString(), U(headers[column]));
      QCOMPARE(view.columnWidth(column), widths[column]);
    }
    QVERIFY(view.showGrid());
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view.selectionMode(), QAbstractItemView::ExtendedSelection);
  }

  void contextMenuFollowsTheSelection() {
    SessionFixture fixture({"PRINTAUTO=1"});
    QVERIFY(fixture.Start());
    CFileView& view = *fixture.session->Frame()->QueueView();
    // With PRINTAUTO=1 the held job a.plt starts printing and sits in row 0. b.plt and c.plt join
    // the list only after kScanIntervalMs of timers have run.
    QVERIFY(fixture.StartHeldJob("a.plt"));
    fixture.AddPlotFile("b.plt");
    fixture.AddPlotFile("c.plt");
    fixture.RunTimersAfter(kScanIntervalMs);
    QCOMPARE(view.model()->rowCount(), 3);

    QVERIFY(RightClick(view, -1).empty());  // no selection, no menu

    ClickRow(view, 1);
    MenuState middle = RightClick(view, 1);
    // Twelve commands are offered, separators not counted. For the middle row, print (32771), up
    // (32776), down (32777), delete (32814) and 32773 are all on.
    QCOMPARE(middle.size(), size_t{12});
    QVERIFY(middle[32771] && middle[32776] && middle[32777] && middle[32814] && middle[32773]);

    ClickRow(view, 2);
    MenuState last = RightClick(view, 2);
    QVERIFY(last[32776] && !last[32777]);

    ClickRow(view, 0);
    MenuState printing = RightClick(view, 0);
    // The printing row refuses print, up, down, priority (32827) and delete, while 32773 and 32772
    // stay on.
    QVERIFY(!printing[32771] && !printing[32776] && !printing[32777] && !printing[32827]);
    QVERIFY(printing[32773] && printing[32772] && !printing[32814]);
  }

  void commandsActOnTheSelectedRows() {
    SessionFixture fixture;
    QVERIFY(fixture.Start());
    JetdeskSession& session = *fixture.session;
    CMainFrame& frame = *session.Frame();
    CFileView& view = *frame.QueueView();
    AddHeldFiles(fixture, 3);
    // Taken before any move, so paths[i] is the file first listed in row i, and later orders are
    // checked against it.
    const std::vector<std::string> paths = Column(session, &QueueEntry::path);

    // Print with no selection says so.
    MessageSeen seen;
    {
      // The driver lives only inside this block, so it is gone before the right-clicks below and
      // cannot take their menus for the message.
      ModalDriver driver(AnswerMessage(seen));
      frame.Action(32771)->trigger();
      QVERIFY(driver.Acted());
    }
    QCOMPARE(seen.text, U("请先选择需要打印的文件！"));
    QCOMPARE(seen.caption, U("提示信息"));

    ClickRow(view, 2);
    // Priority moves row 2 to the top, giving paths[2], paths[0], paths[1]. The selection mark
    // follows the moved row to 0.
    RightClick(view, 2, 32827);  // priority
    QCOMPARE(Column(session, &QueueEntry::path),
             std::vector<std::string>({paths[2], paths[0], paths[1]}));
    QCOMPARE(view.SelectionMark(), 0);
    // Down moves that entry from row 0 to row 1, and the mark follows it again. Up then puts it
    // back at row 0.
    RightClick(view, 0, 32777);  // down
    QCOMPARE(Column(session, &QueueEntry::path)[1], paths[2]);
    QCOMPARE(view.SelectionMark(), 1);
    RightClick(view, 1, 32776);  // up
    QCOMPARE(Column(session, &QueueEntry::path)[0], paths[2]);

    // The frame's actions work on the selected row, now row 0. Two presses of 32785 make its copy
    // count 3, and one 32786 brings it to 2.
    frame.Action(32785)->trigger();
    frame.Action(32785)->trigger();
    QCOMPARE(view.model()->index(0, 2).data().toString(), U("3"));
    frame.Action(32786)->trigger();
    QCOMPARE(view.model()->index(0, 2).data().toString(), U("2"));

    // Print marks the row 等待打印, and 32772 turns it back to 不打印.
    frame.Action(32771)->trigger();
    QCOMPARE(view.model()->index(0, 0).data().toString(), U("等待打印"));
    frame.Action(32772)->trigger();
    QCOMPARE(view.model()->index(0, 0).data().toString(), U("不打印"));

    ClickRow(view, 1);
    // A double-click on a row fills its size column with text beginning 宽度=.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {},
                       view.visualRect(view.model()->index(1, 1)).center());
    QVERIFY(view.model()->index(1, 3).data().toString().startsWith(U("宽度=")));

    // After the moves above, row 1 holds paths[0]. Deleting it leaves two rows and removes that
    // file from disk.
    RightClick(view, 1, 32814);  // delete
    QCOMPARE(view.model()->rowCount(), 2);
    QVERIFY(!std::filesystem::exists(paths[0]));
  }

  void deletingThePrintingEntrySaysSoWithItsCaption() {
    SessionFixture fixture({"PRINTAUTO=1"});
    QVERIFY(fixture.Start());
    CFileView& view = *fixture.session->Frame()->QueueView();
    QVERIFY(fixture.StartHeldJob("a.plt"));
    const std::string held = fixture.AddPlotFile("b.plt");
    fixture.RunTimersAfter(kScanIntervalMs);
    ClickRow(view, 0);
    // Control-click keeps the printing row selected while adding row 1.
    ClickRow(view, 1, Qt::ControlModifier);
    // The selection mark is on the waiting row, so Delete is offered.
    MessageSeen seen;
    ModalDriver driver(AnswerMessage(seen));
    RightClick(view, 1, 32814);
    QVERIFY(driver.Acted());
    // The refusal for the printing entry carries the caption 提示, not the 提示信息 of the print
    // command's message.
    QCOMPARE(seen.text, U("正在打印中，请稍侯!"));
    QCOMPARE(seen.caption, U("提示"));
    // Only the waiting entry goes: b.plt leaves the disk, and the printing row is the one left.
    QVERIFY(!std::filesystem::exists(held));
    QCOMPARE(view.model()->rowCount(), 1);
  }

  // Each data row gives the text typed into the position box, the object name of the button
  // clicked last, and the status and remark expected in columns 0 and 4.
  void positionDialogButtons_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("remark");
    // Typed 12.345 shows in the remark rounded to two places, 12.35.
    QTest::newRow("print") << "12.345"
                           << "1" << U("等待打印") << U("从12.35厘米处开始");
    QTest::newRow("set, then cancel") << "12.345"
                                      << "2" << U("不打印") << U("从12.35厘米处开始");
    // Text that is not a number sets no remark, and clicking 1 then does not mark the row to
    // print.
    QTest::newRow("not a number") << "abc"
                                  << "1" << U("不打印") << QString();
  }
  void positionDialogButtons() {
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, status);
    QFETCH(QString, remark);
    SessionFixture fixture;
    QVERIFY(fixture.Start());
    CMainFrame& frame = *fixture.session->Frame();
    CFileView& view = *frame.QueueView();
    AddHeldFiles(fixture, 1);
    ClickRow(view, 0);
    QString title;
    ModalDriver driver([&](QWidget* dialog) {
      title = dialog->windowTitle();
      QTest::keyClicks(dialog->findChild<QLineEdit*>("position"), typed);
      // For button 2, set is clicked first. The remark survives the closing click while the status
      // stays 不打印, so set stores the position without queuing the row.
      if (button == "2") dialog->findChild<QAbstractButton*>("set")->click();
      dialog->findChild<QAbstractButton*>(button)->click();
    });
    // 32828 opens the position dialog for the selected row.
    frame.Action(32828)->trigger();
    QVERIFY(driver.Acted() && !driver.Failed());
    QCOMPARE(title, U("请输入打印起始位置"));
    QCOMPARE(view.model()->index(0, 0).data().toString(), status);
    QCOMPARE(view.model()->index(0, 4).data().toString(), remark);
  }

  void addFilesCopiesTheChosenFilesUnderFreeNames() {
    SessionFixture fixture;
    QVERIFY(fixture.Start());
    const std::filesystem::path elsewhere = fixture.folder / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::ofstream(elsewhere / "a.plt") << "IN;";
    std::ofstream(elsewhere / "b.plt") << "IN;";
    // a.plt already sits in the work folder, so the chosen a.plt must arrive as a_1.plt while
    // b.plt keeps its name.
    fixture.AddPlotFile("a.plt");
    QStringList filters;
    ModalDriver driver([&](QWidget* widget) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      filters = dialog->nameFilters();
      QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
      dialog->setDirectory(QString::fromStdString(elsewhere.string()));
      // Typed into the name box as a user would: selectFile() leaves the box alone once the
      // box has focus, which the dialog's activation gives it at no fixed time.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name != nullptr);
      // Quoted names separated by a space select both files at once in the dialog's multi-file
      // mode.
      name->setText("\"a.plt\" \"b.plt\"");
      static_cast<QDialog*>(dialog)->accept();  // as "打开" would
    });
    // 57601 opens the add-files dialog, which the driver created above answers.
    fixture.session->Frame()->Action(57601)->trigger();
    QVERIFY(driver.Acted() && !driver.Failed());
    QCOMPARE(filters,
             QStringList({U(
                 "打印文件(*.plt *.hpg *.pla *.hpgl *.PRT *.pmd *.0** *.spl *.dxf *.DXF *.Dxf)")}));
    QVERIFY(std::filesystem::exists(fixture.work / "a_1.plt"));
    QVERIFY(std::filesystem::exists(fixture.work / "b.plt"));
  }

  void startUpDialogButtons() {
    // The start-up dialog lists the files found in the work folder at Start. So the files are
    // written and the driver created before Start is called below.
    SessionFixture fixture({"PRINTAUTO=1"});
    const std::string a = fixture.AddPlotFile("a.plt");
    const std::string b = fixture.AddPlotFile("b.plt");
    const std::string c = fixture.AddPlotFile("c.plt");
    std::vector<int> ticked;  // ticked rows after each step, then the rows left
    const auto tickedRows = [](QTableWidget* list) {
      int count = 0;
      for (int row = 0; row < list->rowCount(); ++row)
        count += list->item(row, 0)->checkState() == Qt::Checked;
      return count;
    };
    std::string deleted;
    ModalDriver driver([&](QWidget* dialog) {
      auto* list = dialog->findChild<QTableWidget*>("11221");
      QCOMPARE(list->horizontalHeaderItem(0)->text(), QString("Select"));
      QCOMPARE(list->columnWidth(0), 60);
      // In this sequence 1125 ticks every row, 1126 unticks every row and 1124 deletes the ticked
      // rows, as the counts recorded after each click show.
      dialog->findChild<QAbstractButton*>("1125")->click();
      ticked.push_back(tickedRows(list));
      dialog->findChild<QAbstractButton*>("1126")->click();
      ticked.push_back(tickedRows(list));
      // A double-click below the rows ticks them all; one on a row toggles it.
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                         QPoint(5, list->viewport()->height() - 5));
      ticked.push_back(tickedRows(list));
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                         list->visualRect(list->model()->index(0, 1)).center());
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                         list->visualRect(list->model()->index(1, 1)).center());
      ticked.push_back(tickedRows(list));
      // Row 2 is the only row ticked at this point, so its file-name text names the file that must
      // be deleted.
      deleted = list->item(2, 1)->text().toStdString();
      dialog->findChild<QAbstractButton*>("1124")->click();
      ticked.push_back(list->rowCount());
      dialog->close();  // the close box hands back the unticked rows, as "打印" does
    });
    QVERIFY(fixture.Start());
    QVERIFY(driver.Acted() && !driver.Failed());
    // The counts are 3 after 1125 and 0 after 1126. They are 3 after the double-click below the
    // rows, 1 after toggling rows 0 and 1, and 2 rows remain once 1124 deletes the ticked one.
    QCOMPARE(ticked, std::vector<int>({3, 0, 3, 1, 2}));
    QVERIFY(!std::filesystem::exists(deleted));
    const std::vector<QueueEntry> rows = fixture.session->Service()->queue.Rows();
    QCOMPARE(rows.size(), size_t{2});
    // The two rows handed back by closing the dialog join the queue held, not printing, although
    // PRINTAUTO=1.
    for (const QueueEntry& row : rows) QVERIFY(row.status == EntryStatus::kHeld);
  }

  void startUpDialogDeleteAllStaysOpen() {
    SessionFixture fixture({"PRINTAUTO=1"});
    const std::string a = fixture.AddPlotFile("a.plt");
    bool openAfterDelete = false;
    ModalDriver driver([&](QWidget* dialog) {
      // 1123 deletes every listed file. The dialog must then still be visible with an empty list
      // before 1127 closes it.
      dialog->findChild<QAbstractButton*>("1123")->click();
      openAfterDelete =
          dialog->isVisible() && dialog->findChild<QTableWidget*>("11221")->rowCount() == 0;
      dialog->findChild<QAbstractButton*>("1127")->click();
    });
    QVERIFY(fixture.Start());
    QVERIFY(driver.Acted());
    QVERIFY(openAfterDelete);
    QVERIFY(!std::filesystem::exists(a));
    QCOMPARE(fixture.session->Frame()->QueueView()->model()->rowCount(), 0);
  }

  void startUpDialogIsNotShownForAnEmptyDirectory() {
    SessionFixture fixture({"PRINTAUTO=1"});
    // The handler closes whatever opens, so a dialog wrongly shown would not block the test.
    // Acted() tells whether one appeared.
    auto driver = std::make_unique<ModalDriver>([](QWidget* widget) { widget->close(); });
    QVERIFY(fixture.Start());
    QVERIFY(!driver->Acted());
  }
};

QObject* NewQueueViewTest() {
  return new QueueViewTest;
}

}  // namespace jetdesk::guitest

#include "QueueViewTest.moc"
