#pragma once
// The main window's status bar: help texts and "就绪" in pane 0, the progress bar over
// pane 1, and the print thread's and queue's status texts in panes 2 to 6. Each pane is as
// wide as its initial text, except pane 2.

#include <QStatusBar>
#include <array>
#include <cstdint>

#include "queue/StatusTexts.h"

class QLabel;
class QProgressBar;

namespace jetdesk {

inline constexpr int kStatusPaneCount = 7;
inline constexpr int kProgressPane = 1;

// The progress bar's position: band cursor × 100 / band count + 5 while a job with bands
// prints, so it shows at least 5 % from the first frame; 0 otherwise; never above 100.
int ProgressPosition(int32_t bandCursor, int32_t bandCount, bool busy);

class MainStatusBar final : public QStatusBar {
  Q_OBJECT

 public:
  explicit MainStatusBar(QWidget* parent = nullptr);

  QLabel* Pane(int pane) const { return panes_[static_cast<size_t>(pane)]; }
  QProgressBar* Progress() const { return progress_; }
  // Copies the texts of the status slots into panes 2 to 6.
  void ShowTexts(const StatusTexts& texts);
  // Moves the progress bar over pane 1 and sets its position.
  void ShowProgress(int position);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::array<QLabel*, kStatusPaneCount> panes_{};  // by pane index
  QProgressBar* progress_;                         // over pane 1
};

}  // namespace jetdesk
