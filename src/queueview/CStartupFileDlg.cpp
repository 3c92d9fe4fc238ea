/*
 * Shows a StartupFileSelection as a two-column table, a tick box and a path per row, and routes
 * every change through the selection. A clicked tick goes straight to the selection. The four list
 * buttons and double-clicks change the selection, and ShowRows then rebuilds the table from its
 * rows. Every way of closing counts as "打印", and Run returns the selection's unticked paths.
 */
#include "queueview/CStartupFileDlg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>

namespace jetdesk {
namespace {

constexpr int kTickColumnWidth = 60;   // "Select", px
constexpr int kPathColumnWidth = 300;  // "File Name", px

}  // namespace

CStartupFileDlg::CStartupFileDlg(StartupFileSelection& selection, QWidget* parent)
    : QDialog(parent), selection_(selection) {
  setObjectName("146");
  setWindowTitle(QString::fromUtf8("打印目录文件管理"));
  // The table starts with no rows; ShowRows sets the row count.
  list_ = new QTableWidget(0, 2, this);
  list_->setObjectName(QString::number(kStartupList));
  list_->setHorizontalHeaderLabels({"Select", "File Name"});
  list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list_->setColumnWidth(0, kTickColumnWidth);
  list_->setColumnWidth(1, kPathColumnWidth);
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->verticalHeader()->hide();
  list_->setShowGrid(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Double-clicks reach the viewport rather than the table widget itself, so the filter sits on
  // the viewport.
  list_->viewport()->installEventFilter(this);
  connect(list_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // itemChanged also fires while ShowRows creates items and sets their check states. The
    // showing_ guard keeps those changes from being written back. Only column 0 holds a tick.
    if (showing_ || item->column() != 0) return;
    selection_.SetTicked(item->row(), item->checkState() == Qt::Checked);
  });

  auto* buttons = new QHBoxLayout;
  // Each button's object name is its control id, and each click runs the given action.
  const auto add = [this, buttons](int id, const char* text, std::function<void()> action) {
    auto* button = new QPushButton(QString::fromUtf8(text), this);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    buttons->addWidget(button);
    connect(button, &QPushButton::clicked, this, std::move(action));
  };
  add(kStartupTickAll, "全选", [this] {
    selection_.TickAll();
    ShowRows();
  });
  add(kStartupUntickAll, "全不选", [this] {
    selection_.UntickAll();
    ShowRows();
  });
  add(kStartupDeleteAll, "全部删除", [this] {
    selection_.DeleteAll();
    ShowRows();
  });
  add(kStartupDeleteTicked, "删除选中", [this] {
    selection_.DeleteTicked();
    ShowRows();
  });
  add(kStartupPrint, "打印", [this] { accept(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  resize(560, 360);
  // The list is filled once here, before Run shows the dialog.
  ShowRows();
}

std::vector<std::string> CStartupFileDlg::Run() {
  exec();
  return selection_.UntickedPaths();
}

void CStartupFileDlg::reject() {
  // Escape and the close box end the dialog as accepted. Run ignores exec's result, so every way
  // of closing returns the unticked paths.
  accept();
}

bool CStartupFileDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    const auto* click = static_cast<QMouseEvent*>(event);
    // A row toggles; the empty part of the list ticks every row.
    selection_.DoubleClick(list_->indexAt(click->position().toPoint()).row());
    ShowRows();
    // Returning true consumes the double-click, so the table's own handling of it does not run as
    // well.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CStartupFileDlg::ShowRows() {
  showing_ = true;
  const std::vector<StartupFileSelection::Row>& rows = selection_.Rows();
  list_->setRowCount(static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i);
    auto* tick = new QTableWidgetItem;
    // The tick item is checkable but not editable, so a click toggles the box and raises
    // itemChanged. The path item below is text only.
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    tick->setCheckState(rows[i].ticked ? Qt::Checked : Qt::Unchecked);
    list_->setItem(row, 0, tick);
    auto* path = new QTableWidgetItem(QString::fromStdString(rows[i].path));
    path->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    list_->setItem(row, 1, path);
  }
  showing_ = false;
}

}  // namespace jetdesk
