/*
 * A Qt dialog built entirely from the SettingsControls table, with one tab per page. BuildPage
 * lays each page's rows out in framed grids. The constructor fills the widgets from the record
 * loaded from the file, restricts them while a job prints, and wires the buttons. Encoder and
 * speed clicks change config_ at once and update a box on another page. Save reads every row back
 * and writes the file, ApplyCorrection saves only the correction straight away, and cancelling
 * hands config_ to the keeper without reading anything back.
 */
#include "configview/CConfigDlg.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string_view>

#include "config/SettingsDialogForm.h"
#include "configview/CConfigTabCtrl.h"
#include "configview/WorkFolderChooser.h"

namespace jetdesk {
namespace {

// Used only as the cancel button's object name.
constexpr int kCancelId = 2;

bool InSet(const SettingRow& row, const char* set) {
  // Compared by content, because the same set name can come from different literals.
  return std::string_view(row.radioSet) == set;
}

}  // namespace

CConfigDlg::CConfigDlg(SettingsKeeper& keeper, bool printing, QWidget* parent)
    : QDialog(parent), keeper_(keeper), config_(keeper.FromFile()) {
  setObjectName("ConfigDlg");
  setWindowTitle(Utf8("设置"));
  tabs_ = new CConfigTabCtrl(this);
  const std::vector<std::string>& titles = SettingsPageTitles();
  for (int page = 0; page < kSettingsPageCount; ++page) {
    tabs_->AddPage(BuildPage(page), QString::fromStdString(titles[static_cast<size_t>(page)]));
  }
  save_ = new QPushButton(Utf8("保存"), this);
  save_->setObjectName(QString::number(kSaveSettings));
  auto* cancel = new QPushButton(Utf8("取消"), this);
  cancel->setObjectName(QString::number(kCancelId));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addLayout(buttons);

  // Must follow BuildPage, since Fill reaches widgets that BuildPage created. FillSettingsForm
  // also changes config_ itself.
  widgets_.Fill(FillSettingsForm(config_));
  if (printing) {
    widgets_.EnableWhere(
        [](FormControl control) { return UsableWhilePrinting(SettingsControls(), control); });
    // Only rows marked WhilePrinting stay enabled; with Save disabled, "设置" is the only way to
    // store a change while printing.
    save_->setEnabled(false);
  }

  connect(save_, &QPushButton::clicked, this, &CConfigDlg::Save);
  connect(cancel, &QPushButton::clicked, this, &CConfigDlg::reject);
  connect(widgets_.Button({kPagePrint, kApplyCorrection}), &QAbstractButton::clicked, this,
          &CConfigDlg::ApplyCorrection);
  connect(widgets_.Button({kPageOther, kBrowseWorkPath}), &QAbstractButton::clicked, this,
          &CConfigDlg::ChooseFolder);
  // The encoder and speed choices act as soon as they are clicked.
  for (const SettingRow& row : SettingsControls()) {
    const int id = row.id;
    if (InSet(row, kEncoderSet)) {
      connect(widgets_.Button(row.Control()), &QAbstractButton::clicked, this, [this, id] {
        const std::string resolution = ChooseEncoder(config_, id);
        widgets_.Edit({kPageAdvanced, kResolutionBox})->setText(QString::fromStdString(resolution));
      });
    } else if (InSet(row, kSpeedSet)) {
      connect(widgets_.Button(row.Control()), &QAbstractButton::clicked, this, [this, id] {
        // Reads the check box's current state, not config_.ENSPEED, which changes only on Save.
        const bool selection = widgets_.Button({kPageAdvanced, kSpeedEnabled})->isChecked();
        const std::string correction = ChooseSpeed(config_, id, selection);
        widgets_.Edit({kPagePrint, kCorrectionBox})->setText(QString::fromStdString(correction));
      });
    }
  }
}

QWidget* CConfigDlg::BuildPage(int page) {
  auto* widget = new QWidget;
  auto* layout = new QVBoxLayout(widget);
  QGridLayout* grid = nullptr;
  const char* group = nullptr;
  int gridRow = -1;
  int rowTag = -1;
  int column = 0;
  for (const SettingRow& item : SettingsControls()) {
    if (item.page != page) continue;
    // A group that returns after a different group opens a new frame.
    if (grid == nullptr || std::string_view(group) != item.group) {
      // A new frame (or a plain area) for each run of controls of one group.
      group = item.group;
      QWidget* area = group[0] != '\0' ? new QGroupBox(Utf8(group), widget) : new QWidget(widget);
      grid = new QGridLayout(area);
      if (group[0] == '\0') grid->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(area);
      gridRow = -1;
      rowTag = -1;
    }
    if (item.row == 0 || item.row != rowTag) {
      ++gridRow;
      column = 0;
      rowTag = item.row;
    }
    QWidget* area = grid->parentWidget();
    // A heading's label is its own text, shown by the widget Create makes.
    if (item.label[0] != '\0' && item.kind != ControlKind::kHeading) {
      grid->addWidget(new QLabel(Utf8(item.label), area), gridRow, column++);
    }
    QWidget* control = widgets_.Create(item, area);
    // A hidden box is still created so Fill and Read reach it, but it is never placed.
    if (item.kind == ControlKind::kHidden) continue;
    // A heading alone on its line spans it.
    const bool spans = item.kind == ControlKind::kHeading && item.row == 0;
    // A span of -1 stretches the heading to the grid's last column.
    grid->addWidget(control, gridRow, column++, 1, spans ? -1 : 1);
    if (item.unit[0] != '\0') grid->addWidget(new QLabel(Utf8(item.unit), area), gridRow, column++);
  }
  layout->addStretch();
  return widget;
}

void CConfigDlg::Save() {
  // The warning leaves the value as typed and saving continues.
  ReadBackSettingsForm(widgets_.Read(), config_,
                       [this] { keeper_.Prompt().ShowMessage(kStartPointMessage); });
  keeper_.Save(config_);
  accept();
}

void CConfigDlg::ApplyCorrection() {
  // Only the correction box is read; the save also carries any encoder and speed clicks already
  // made to config_.
  TakeCorrectionValue(config_, widgets_.Edit({kPagePrint, kCorrectionBox})->text().toStdString());
  keeper_.Save(config_);
  keeper_.SendCorrectionBeforeNextJob();
}

void CConfigDlg::ChooseFolder() {
  QLineEdit* box = widgets_.Edit({kPageOther, kWorkPathBox});
  const auto chosen = ChooseWorkFolder(this, box->text(), config_, keeper_.Prompt());
  // When no folder is chosen the box is unchanged; WORKPATH changes only when the dialog is saved.
  if (chosen) box->setText(*chosen);
}

void CConfigDlg::reject() {
  // Nothing is read back; the record is the file's, with the encoder and speed clicks.
  keeper_.Keep(config_);
  QDialog::reject();
}

}  // namespace jetdesk
