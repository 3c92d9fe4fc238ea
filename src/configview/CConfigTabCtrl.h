#pragma once
// The settings dialog's tab control: up to sixteen pages, each with its title.

#include <QTabWidget>

namespace jetdesk {

// Pages a tab control takes at the most.
inline constexpr int kMaxSettingsPages = 16;

class CConfigTabCtrl final : public QTabWidget {
  Q_OBJECT

 public:
  explicit CConfigTabCtrl(QWidget* parent = nullptr);
  // Adds `page` under `title`; false (and the page left alone) when sixteen are there.
  bool AddPage(QWidget* page, const QString& title);
};

}  // namespace jetdesk
