/*
 * A tab widget named by its settings control id that adds pages only while fewer than
 * kMaxSettingsPages exist.
 */
#include "configview/CConfigTabCtrl.h"

#include "config/SettingsDialogForm.h"

namespace jetdesk {

CConfigTabCtrl::CConfigTabCtrl(QWidget* parent) : QTabWidget(parent) {
  setObjectName(QString::number(kSettingsTabControl));
}

bool CConfigTabCtrl::AddPage(QWidget* page, const QString& title) {
  if (count() >= kMaxSettingsPages) return false;
  addTab(page, title);
  return true;
}

}  // namespace jetdesk
