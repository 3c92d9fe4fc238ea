#pragma once
// The dialog of "从指定位置打印": the start position in centimetres, with "打印" (start
// from there), "设置" (show the print preview from there, stay open) and "取消".

#include <QDialog>
#include <functional>

#include "queue/PrintQueue.h"

class QLineEdit;

namespace jetdesk {

class CPositionDlg final : public QDialog, public PositionDialog {
  Q_OBJECT

 public:
  explicit CPositionDlg(QWidget* parent = nullptr);

  bool Run(float& cm, const std::function<void(float)>& setPressed) override;

 private:
  QLineEdit* edit_;                        // the position typed, centimetres
  std::function<void(float)> setPressed_;  // the queue's handling of "设置" during Run
};

}  // namespace jetdesk
