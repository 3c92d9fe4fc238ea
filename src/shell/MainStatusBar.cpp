#include "shell/MainStatusBar.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

namespace jetdesk {
namespace {

struct PaneLayout {
  int indicator;            // indicator id, the pane's object name
  const char* initialText;  // shown until the first status refresh; sets the width
};

constexpr PaneLayout kPanes[kStatusPaneCount] = {
    {0, "就绪"},         {145, "显示打印进度........................."},
    {59146, "000%"},     {59147, "等待联机"},
    {59143, "等待发送"}, {59144, "  光栅位置:0000:0000          "},
    {59145, "暂 停"},
};
// The pane that shows each status slot, by StatusSlot; -1: none.
constexpr int kPaneOfSlot[kStatusSlotCount] = {2, 3, 4, 5, 6, -1};
constexpr int kPercentPane = 2;
constexpr int kPercentPaneWidth = 60;  // px
constexpr int kPaneMargin = 3;         // space either side of a pane's text, px
constexpr int kProgressStart = 5;      // the bar's lowest position while a job prints, %
constexpr int kProgressMax = 100;      // %

}  // namespace

int ProgressPosition(int32_t bandCursor, int32_t bandCount, bool busy) {
  if (bandCount == 0 || !busy) return 0;
  const int64_t position = int64_t{bandCursor} * kProgressMax / bandCount + kProgressStart;
  return static_cast<int>(std::clamp<int64_t>(position, 0, kProgressMax));
}

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("statusBar");
  for (int pane = 0; pane < kStatusPaneCount; ++pane) {
    auto* label = new QLabel(QString::fromUtf8(kPanes[pane].initialText), this);
    label->setObjectName(QString::number(kPanes[pane].indicator));
    label->setMargin(kPaneMargin);
    panes_[static_cast<size_t>(pane)] = label;
    if (pane == 0) {
      // Pane 0 gives way to the help texts, which the status bar shows in its place.
      addWidget(label, 1);
      continue;
    }
    const int width = pane == kPercentPane
                          ? kPercentPaneWidth
                          : label->fontMetrics().horizontalAdvance(label->text()) + 2 * kPaneMargin;
    label->setFixedWidth(width);
    label->setFrameShape(QFrame::StyledPanel);
    addPermanentWidget(label);
  }
  QLabel* progressPane = Pane(kProgressPane);
  progress_ = new QProgressBar(progressPane);
  progress_->setObjectName("1234");
  progress_->setRange(0, kProgressMax);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setGeometry(progressPane->rect());
  progressPane->installEventFilter(this);
}

void MainStatusBar::ShowTexts(const StatusTexts& texts) {
  for (int slot = 0; slot < kStatusSlotCount; ++slot) {
    const int pane = kPaneOfSlot[slot];
    if (pane < 0) continue;
    Pane(pane)->setText(QString::fromStdString(texts.Current(static_cast<StatusSlot>(slot))));
  }
}

void MainStatusBar::ShowProgress(int position) {
  progress_->setGeometry(Pane(kProgressPane)->rect());
  progress_->setValue(position);
}

bool MainStatusBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Pane(kProgressPane) && event->type() == QEvent::Resize) {
    progress_->setGeometry(Pane(kProgressPane)->rect());
  }
  return QStatusBar::eventFilter(watched, event);
}

}  // namespace jetdesk
