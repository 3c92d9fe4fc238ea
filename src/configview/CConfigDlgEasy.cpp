/*
 * A quick-settings dialog laid out by hand from rows of QuickControls looked up by id. It opens on
 * the keeper's in-memory record rather than the file. The plus and minus buttons move a cartridge,
 * hand the record to the keeper at once and refill every control. Refill also enables only the
 * cartridges MovableCartridges returns. Save reads the form back and writes the file, while
 * cancelling reloads the file and hands that to the keeper, dropping earlier moves.
 */
#include "configview/CConfigDlgEasy.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "config/QuickSettingsForm.h"
#include "config/SettingsDialogForm.h"
#include "configview/WorkFolderChooser.h"

namespace jetdesk {
namespace {

// Places the control `id` on line `line` of `grid` from column `column` on: its label, the
// control, its unit. Returns the control.
QWidget* Place(FormWidgets& widgets, int id, QGridLayout* grid, int line, int& column) {
  // Every id passed in must have a row on page 0 of QuickControls.
  const SettingRow& row = *FindRow(QuickControls(), {0, id});
  QWidget* area = grid->parentWidget();
  // column is advanced through the reference, so the next Place call on the same line continues
  // after this row's label, control and unit.
  if (row.label[0] != '\0') grid->addWidget(new QLabel(Utf8(row.label), area), line, column++);
  QWidget* control = widgets.Create(row, area);
  grid->addWidget(control, line, column++);
  if (row.unit[0] != '\0') grid->addWidget(new QLabel(Utf8(row.unit), area), line, column++);
  return control;
}

// A frame titled with the group of control `id`, with a grid inside.
QGridLayout* Group(int id, QWidget* parent) {
  // The frame's title is the group text of that id's row.
  auto* frame = new QGroupBox(Utf8(FindRow(QuickControls(), {0, id})->group), parent);
  return new QGridLayout(frame);
}

}  // namespace

CConfigDlgEasy::CConfigDlgEasy(SettingsKeeper& keeper, bool printing, QWidget* parent)
    : QDialog(parent), keeper_(keeper), printing_(printing), config_(keeper.Current()) {
  setObjectName("144");
  setWindowTitle(Utf8("常用参数快速设置"));
  Build();
  Refill();
  if (printing_) {
    widgets_.EnableWhere(
        [](FormControl control) { return UsableWhilePrinting(QuickControls(), control); });
  }
}

void CConfigDlgEasy::Build() {
  auto* layout = new QVBoxLayout(this);
  // The four cartridges, two by two.
  auto* calibration = new QGroupBox(Utf8("更换墨盒后，请在此校准"), this);
  auto* cartridges = new QGridLayout(calibration);
  for (int slot = 0; slot < kMaxCartridges; ++slot) {
    const QuickCartridgeControls& ids = kQuickCartridges[static_cast<size_t>(slot)];
    QGridLayout* group = Group(ids.positionBox, calibration);
    int column = 0;
    Place(widgets_, ids.positionBox, group, 0, column);
    Place(widgets_, ids.plus, group, 0, column);
    Place(widgets_, ids.minus, group, 0, column);
    // Cartridges are numbered from 1, as MoveCartridge and MovableCartridges expect.
    const int cartridge = slot + 1;
    connect(widgets_.Button({0, ids.plus}), &QAbstractButton::clicked, this,
            [this, cartridge] { Move(cartridge, 1); });
    connect(widgets_.Button({0, ids.minus}), &QAbstractButton::clicked, this,
            [this, cartridge] { Move(cartridge, -1); });
    // Two per line: slot 0 at (0,0), 1 at (0,1), 2 at (1,0), 3 at (1,1).
    cartridges->addWidget(group->parentWidget(), slot / 2, slot % 2);
  }
  layout->addWidget(calibration);

  QGridLayout* paper = Group(kQuickPaperWidth, this);
  int column = 0;
  Place(widgets_, kQuickPaperWidth, paper, 0, column);
  QGridLayout* check = Group(kQuickCorrection, this);
  column = 0;
  Place(widgets_, kQuickCorrection, check, 0, column);
  Place(widgets_, kQuickApplyCorrection, check, 0, column);
  auto* lower = new QHBoxLayout;
  lower->addWidget(paper->parentWidget());
  lower->addWidget(check->parentWidget());
  layout->addLayout(lower);

  auto* fieldsArea = new QWidget(this);
  auto* fields = new QGridLayout(fieldsArea);
  fields->setContentsMargins(0, 0, 0, 0);
  // Each line holds up to two ids, and 0 pads the lines that have only one.
  const int fieldLines[][2] = {
      {kQuickLineWidth, 0}, {kQuickWorkPath, kQuickBrowse}, {kQuickStartPoint, 0}};
  for (int line = 0; line < 3; ++line) {
    column = 0;
    for (const int id : fieldLines[line]) {
      if (id != 0) Place(widgets_, id, fields, line, column);
    }
  }
  layout->addWidget(fieldsArea);

  auto* buttonsArea = new QWidget(this);
  auto* buttons = new QGridLayout(buttonsArea);
  buttons->setContentsMargins(0, 0, 0, 0);
  // Column 0 takes all the spare width and the buttons start at column 1, so they sit at the
  // right.
  buttons->setColumnStretch(0, 1);
  column = 1;
  Place(widgets_, kQuickSaveAndExit, buttons, 0, column);
  Place(widgets_, kQuickDiscardAndExit, buttons, 0, column);
  layout->addWidget(buttonsArea);

  connect(widgets_.Button({0, kQuickSaveAndExit}), &QAbstractButton::clicked, this,
          &CConfigDlgEasy::SaveAndExit);
  connect(widgets_.Button({0, kQuickDiscardAndExit}), &QAbstractButton::clicked, this,
          &CConfigDlgEasy::reject);
  connect(widgets_.Button({0, kQuickApplyCorrection}), &QAbstractButton::clicked, this,
          &CConfigDlgEasy::ApplyCorrection);
  connect(widgets_.Button({0, kQuickBrowse}), &QAbstractButton::clicked, this,
          &CConfigDlgEasy::ChooseFolder);
}

void CConfigDlgEasy::Refill() {
  widgets_.Fill(FillQuickForm(config_));
  // Called after each move as well, so which cartridges can be moved follows the record as it now
  // stands.
  const std::vector<int> movable = MovableCartridges(config_, printing_);
  for (int cartridge = 1; cartridge <= kMaxCartridges; ++cartridge) {
    const QuickCartridgeControls& ids = kQuickCartridges[static_cast<size_t>(cartridge - 1)];
    const bool usable = std::find(movable.begin(), movable.end(), cartridge) != movable.end();
    widgets_.Edit({0, ids.positionBox})->setEnabled(usable);
    widgets_.Button({0, ids.plus})->setEnabled(usable);
    widgets_.Button({0, ids.minus})->setEnabled(usable);
  }
}

void CConfigDlgEasy::Move(int cartridge, int steps) {
  MoveCartridge(config_, cartridge, steps);
  // The move reaches the keeper immediately, without waiting for Save; this is why cancelling has
  // to reload the file.
  keeper_.Keep(config_);
  Refill();
}

void CConfigDlgEasy::SaveAndExit() {
  // The same read-back pattern as the full dialog, here through the quick form's own rows.
  ReadBackQuickForm(widgets_.Read(), config_,
                    [this] { keeper_.Prompt().ShowMessage(kStartPointMessage); });
  keeper_.Save(config_);
  accept();
}

void CConfigDlgEasy::ApplyCorrection() {
  // Reads only the correction box; the other boxes stay as typed until Save.
  TakeCorrectionValue(config_, widgets_.Edit({0, kQuickCorrection})->text().toStdString());
  keeper_.Save(config_);
  keeper_.SendCorrectionBeforeNextJob();
}

void CConfigDlgEasy::ChooseFolder() {
  QLineEdit* box = widgets_.Edit({0, kQuickWorkPath});
  const auto chosen = ChooseWorkFolder(this, box->text(), config_, keeper_.Prompt());
  // The box changes only when a folder is chosen.
  if (chosen) box->setText(*chosen);
}

void CConfigDlgEasy::reject() {
  // Reloading from the file drops the moves already handed to the keeper, and Keep then makes the
  // keeper's record match the file.
  config_ = keeper_.FromFile();
  keeper_.Keep(config_);
  QDialog::reject();
}

}  // namespace jetdesk
