/*
 * Builds the print history dialog: a filter row (name text and an optional since-date), a
 * single-selection table over a HistoryTableModel, and a message line beside the reprint and close
 * buttons. Every filter change, each show and the end of each reprint call Reload, which asks the
 * journal for HistoryFilterFor the boxes and puts the selection back on the same job. A reprint's
 * work is prepared on the UI thread and run on the one-thread pool. Its words come back to
 * ShowReprinted through the event loop, and reprinting_ holds the button off meanwhile.
 */
#include "historyview/HistoryDialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace jetdesk {
namespace {

// The dialog's first size, px.
constexpr int kDialogWidth = 1080;
constexpr int kDialogHeight = 480;
// Room beside the date's digits for the box's frame and its calendar button, px.
constexpr int kDateBoxExtra = 48;

}  // namespace

HistoryDialog::HistoryDialog(const JobJournal& journal, PrepareReprint reprint, QWidget* parent)
    : QDialog(parent), journal_(journal), reprint_(std::move(reprint)) {
  setObjectName(kHistoryDialogId);
  setWindowTitle(QString::fromUtf8("打印记录"));

  auto* filter = new QHBoxLayout;
  filter->addWidget(new QLabel(QString::fromUtf8("文件名："), this));
  nameBox_ = new QLineEdit(this);
  nameBox_->setObjectName(kHistoryNameBoxId);
  nameBox_->setPlaceholderText(QString::fromUtf8("文件名的一部分，或 *.plt 之类的通配"));
  nameBox_->setClearButtonEnabled(true);
  filter->addWidget(nameBox_, 1);
  sinceCheck_ = new QCheckBox(QString::fromUtf8("起始日期："), this);
  sinceCheck_->setObjectName(kHistorySinceCheckId);
  filter->addWidget(sinceCheck_);
  sinceDate_ = new QDateEdit(QDate::currentDate(), this);
  sinceDate_->setObjectName(kHistorySinceDateId);
  sinceDate_->setCalendarPopup(true);
  sinceDate_->setDisplayFormat("yyyy-MM-dd");
  // Disabled until the check box is ticked; the toggled handler enables it, and SinceDay ignores
  // the date while the box is unticked.
  sinceDate_->setEnabled(false);
  sinceDate_->setMinimumWidth(sinceDate_->fontMetrics().horizontalAdvance("0000-00-00") +
                              kDateBoxExtra);
  filter->addWidget(sinceDate_);

  table_ = new QTableView(this);
  table_->setObjectName(kHistoryTableId);
  table_->setModel(&model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setAlternatingRowColors(true);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  // Widths come from the shared column table, so the view and the model agree on the column order.
  for (int column = 0; column < kHistoryColumnCount; ++column) {
    table_->setColumnWidth(column, kHistoryColumns[static_cast<size_t>(column)].width);
  }

  message_ = new QLabel(this);
  message_->setObjectName(kHistoryMessageId);
  message_->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(this);
  reprintButton_ = buttons->addButton(QString::fromUtf8("重新打印"), QDialogButtonBox::ActionRole);
  reprintButton_->setObjectName(kHistoryReprintId);
  QPushButton* close = buttons->addButton(QString::fromUtf8("关闭"), QDialogButtonBox::RejectRole);
  close->setObjectName(kHistoryCloseId);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(message_, 1);
  bottom->addWidget(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filter);
  layout->addWidget(table_, 1);
  layout->addLayout(bottom);

  connect(nameBox_, &QLineEdit::textChanged, this, &HistoryDialog::Reload);
  // Enables or disables the date first, then reloads, since ticking or unticking changes the
  // filter even when the date stays the same.
  connect(sinceCheck_, &QCheckBox::toggled, this, [this](bool on) {
    sinceDate_->setEnabled(on);
    Reload();
  });
  connect(sinceDate_, &QDateEdit::dateChanged, this, &HistoryDialog::Reload);
  connect(reprintButton_, &QPushButton::clicked, this, &HistoryDialog::ReprintSelected);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The selection model exists only once setModel has run, so this connection has to come after
  // setModel.
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &HistoryDialog::UpdateReprintEnabled);
  connect(table_, &QTableView::doubleClicked, this, &HistoryDialog::ReprintSelected);
  // One thread, so reprints never run side by side; reprinting_ also keeps a second one from being
  // started.
  worker_.setMaxThreadCount(1);
  resize(kDialogWidth, kDialogHeight);
  // No row is selected yet, so the button starts disabled.
  UpdateReprintEnabled();
}

std::optional<LocalDay> HistoryDialog::SinceDay() const {
  if (!sinceCheck_->isChecked()) return std::nullopt;
  const QDate date = sinceDate_->date();
  return LocalDay{date.year(), date.month(), date.day()};
}

void HistoryDialog::Reload() {
  // The selected job's id is taken before SetJobs resets the model and drops the selection; 0
  // stands for none.
  const JobRow* selected = model_.JobAt(SelectedRow());
  const int64_t selectedId = selected != nullptr ? selected->id : 0;
  model_.SetJobs(journal_.History(HistoryFilterFor(nameBox_->text().toStdString(), SinceDay())));
  // The job is selected again only if it still passes the filter; otherwise nothing stays selected
  // and the button goes off.
  const int row = model_.RowOf(selectedId);
  if (row >= 0) table_->selectRow(row);
  UpdateReprintEnabled();
}

void HistoryDialog::showEvent(QShowEvent* event) {
  // Reading before the base handler runs gives the dialog fresh rows each time it opens.
  Reload();
  QDialog::showEvent(event);
}

int HistoryDialog::SelectedRow() const {
  const QModelIndexList rows = table_->selectionModel()->selectedRows();
  // Single selection, so the first selected row is the only one.
  return rows.isEmpty() ? -1 : rows.first().row();
}

void HistoryDialog::UpdateReprintEnabled() {
  reprintButton_->setEnabled(!reprinting_ && SelectedRow() >= 0);
}

void HistoryDialog::ReprintSelected() {
  const JobRow* job = model_.JobAt(SelectedRow());
  // A double click also lands here, so the same guards apply: nothing selected, no reprint
  // callable, or a reprint already running does nothing.
  if (job == nullptr || !reprint_ || reprinting_) return;
  reprinting_ = true;
  UpdateReprintEnabled();
  message_->setText(
      QString::fromUtf8("正在重新打印 %1 …").arg(QString::fromStdString(job->job.filePath)));
  // reprint_(*job) runs here on the UI thread, because the capture is evaluated when the lambda is
  // made; only the returned work runs on the pool thread, and the queued call carries its words
  // back to this dialog's thread.
  worker_.start([this, work = reprint_(*job)] {
    const QString said = QString::fromStdString(work());
    QMetaObject::invokeMethod(
        this, [this, said] { ShowReprinted(said); }, Qt::QueuedConnection);
  });
}

void HistoryDialog::ShowReprinted(const QString& message) {
  // Cleared before Reload, so that Reload's UpdateReprintEnabled can turn the button back on while
  // it reads the journal again.
  reprinting_ = false;
  message_->setText(message);
  Reload();
}

}  // namespace jetdesk
