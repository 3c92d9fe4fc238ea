#include "configview/CConfigDlgEasy.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "config/QuickSettingsForm.h"
#include "config/SettingsDialogForm.h"
#include "configview/WorkFolderChooser.h"

namespace jetdesk {
namespace {

constexpr const char* kCartridgeGroups[kMaxCartridges] = {"第一个HP45墨盒", "第二个HP45墨盒",
                                                          "第三个HP45墨盒", "第四个HP45墨盒"};

QLineEdit* NewBox(QWidget* parent, bool readOnly) {
  auto* box = new QLineEdit(parent);
  box->setReadOnly(readOnly);
  return box;
}

QPushButton* NewButton(QWidget* parent, const char* text) {
  auto* button = new QPushButton(Utf8(text), parent);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

CConfigDlgEasy::CConfigDlgEasy(SettingsKeeper& keeper, bool printing, QWidget* parent)
    : QDialog(parent), keeper_(keeper), printing_(printing), config_(keeper.Current()) {
  setObjectName("144");
  setWindowTitle(Utf8("常用参数快速设置"));
  Build();
  Refill();
  if (printing_) {
    widgets_.EnableWhere([](FormControl control) { return QuickUsableWhilePrinting(control.id); });
  }
}

void CConfigDlgEasy::Build() {
  auto* layout = new QVBoxLayout(this);
  // The four cartridges, two by two.
  auto* calibration = new QGroupBox(Utf8("更换墨盒后，请在此校准"), this);
  auto* cartridges = new QGridLayout(calibration);
  for (int slot = 0; slot < kMaxCartridges; ++slot) {
    const QuickCartridgeControls& ids = kQuickCartridges[static_cast<size_t>(slot)];
    auto* group = new QGroupBox(Utf8(kCartridgeGroups[slot]), calibration);
    auto* row = new QHBoxLayout(group);
    QLineEdit* position = NewBox(group, true);
    QPushButton* plus = NewButton(group, "+");
    QPushButton* minus = NewButton(group, "-");
    row->addWidget(new QLabel(Utf8("横向位置:"), group));
    row->addWidget(position);
    row->addWidget(new QLabel(Utf8("栅格"), group));
    row->addWidget(plus);
    row->addWidget(minus);
    widgets_.AddEdit({0, ids.positionBox}, position);
    widgets_.AddButton({0, ids.plus}, plus);
    widgets_.AddButton({0, ids.minus}, minus);
    const int cartridge = slot + 1;
    connect(plus, &QPushButton::clicked, this, [this, cartridge] { Move(cartridge, 1); });
    connect(minus, &QPushButton::clicked, this, [this, cartridge] { Move(cartridge, -1); });
    cartridges->addWidget(group, slot / 2, slot % 2);
  }
  layout->addWidget(calibration);

  auto* paper = new QGroupBox(Utf8("分页打印纸宽设置"), this);
  auto* paperRow = new QHBoxLayout(paper);
  QLineEdit* paperWidth = NewBox(paper, false);
  paperRow->addWidget(new QLabel(Utf8("绘图纸宽度（单位：厘米）"), paper));
  paperRow->addWidget(paperWidth);
  widgets_.AddEdit({0, kQuickPaperWidth}, paperWidth);

  auto* fields = new QGridLayout;
  QLineEdit* lineWidth = NewBox(this, false);
  fields->addWidget(new QLabel(Utf8(" 像素:"), this), 0, 0);
  fields->addWidget(lineWidth, 0, 1);
  widgets_.AddEdit({0, kQuickLineWidth}, lineWidth);
  QLineEdit* folder = NewBox(this, true);
  QPushButton* browse = NewButton(this, "浏览");
  fields->addWidget(new QLabel(Utf8("打印文件夹:"), this), 1, 0);
  fields->addWidget(folder, 1, 1);
  fields->addWidget(browse, 1, 2);
  widgets_.AddEdit({0, kQuickWorkPath}, folder);
  widgets_.AddButton({0, kQuickBrowse}, browse);
  QLineEdit* start = NewBox(this, false);
  fields->addWidget(new QLabel(Utf8("打印起始点:"), this), 2, 0);
  fields->addWidget(start, 2, 1);
  fields->addWidget(new QLabel(Utf8("毫米"), this), 2, 2);
  widgets_.AddEdit({0, kQuickStartPoint}, start);

  auto* check = new QGroupBox(Utf8("运行校验"), this);
  auto* checkRow = new QHBoxLayout(check);
  QLineEdit* correction = NewBox(check, false);
  correction->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[0-9]*"), correction));
  QPushButton* apply = NewButton(check, "设置");
  checkRow->addWidget(correction);
  checkRow->addWidget(new QLabel(QStringLiteral("HPP"), check));
  checkRow->addWidget(apply);
  widgets_.AddEdit({0, kQuickCorrection}, correction);
  widgets_.AddButton({0, kQuickApplyCorrection}, apply);

  auto* lower = new QHBoxLayout;
  lower->addWidget(paper);
  lower->addWidget(check);
  layout->addLayout(lower);
  layout->addLayout(fields);

  QPushButton* save = NewButton(this, "保存并退出");
  QPushButton* discard = NewButton(this, "放弃并退出");
  widgets_.AddButton({0, kQuickSaveAndExit}, save);
  widgets_.AddButton({0, kQuickDiscardAndExit}, discard);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(discard);
  layout->addLayout(buttons);

  connect(save, &QPushButton::clicked, this, &CConfigDlgEasy::SaveAndExit);
  connect(discard, &QPushButton::clicked, this, &CConfigDlgEasy::reject);
  connect(apply, &QPushButton::clicked, this, &CConfigDlgEasy::ApplyCorrection);
  connect(browse, &QPushButton::clicked, this, &CConfigDlgEasy::ChooseFolder);
}

void CConfigDlgEasy::Refill() {
  widgets_.Fill(FillQuickForm(config_));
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
  keeper_.Keep(config_);
  Refill();
}

void CConfigDlgEasy::SaveAndExit() {
  ReadBackQuickForm(widgets_.Read(), config_,
                    [this] { keeper_.Prompt().ShowMessage(kStartPointMessage); });
  keeper_.Save(config_);
  accept();
}

void CConfigDlgEasy::ApplyCorrection() {
  TakeCorrectionValue(config_, widgets_.Edit({0, kQuickCorrection})->text().toStdString());
  keeper_.Save(config_);
  keeper_.SendCorrectionBeforeNextJob();
}

void CConfigDlgEasy::ChooseFolder() {
  QLineEdit* box = widgets_.Edit({0, kQuickWorkPath});
  const auto chosen = ChooseWorkFolder(this, box->text(), config_, keeper_.Prompt());
  if (chosen) box->setText(*chosen);
}

void CConfigDlgEasy::reject() {
  config_ = keeper_.FromFile();
  keeper_.Keep(config_);
  QDialog::reject();
}

}  // namespace jetdesk
