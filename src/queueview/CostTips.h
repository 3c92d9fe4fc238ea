#pragma once
// What each queued file will cost (paper, ink, time), for the size column's tool tip.
// Estimating prepares the whole job, far too slow for the UI thread: it runs on a thread of
// its own, one file at a time, and the answer comes back as a queued signal. Answers are
// kept by the file's version (path, size, modification time) and its start position, so a
// file is estimated again only when it changed.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "document/JobCostEstimate.h"
#include "platform/SerialWorker.h"
#include "queue/QueueEntry.h"

namespace jetdesk {

// The tool tip while an estimate is being worked out.
inline constexpr const char* kCostPending = "计算中…";

class CostTips final : public QObject {
  Q_OBJECT

 public:
  // Works out the tool tip of one request; on the estimating thread.
  using Estimate = std::function<std::string(const CostRequest& request)>;
  // The configuration a job would print with now; on the UI thread.
  using Settings = std::function<PrintConfig()>;

  CostTips(Settings settings, Estimate estimate, QObject* parent = nullptr);

  // The tool tip of `entry`'s size column when it is measured: its estimate when known,
  // else kCostPending (and the estimate is asked for). Empty for an entry not measured,
  // whose file is gone, or that prints without a known estimate (it is not asked for
  // while the job holds the drawing: it would load a second copy beside it).
  QString TipFor(const QueueEntry& entry);

  // Estimates with the system's fonts and the measured pace of `journal` (which must
  // outlive the tips): the estimate, or why there is none, in words.
  static Estimate WithJournal(const JobJournal& journal);

 Q_SIGNALS:
  // The estimate of `path` is known; its row's tool tip changed.
  void tipReady(const QString& path);
  // From the estimating thread: the tool tip for `key`.
  void estimated(const QString& path, const QString& key, const QString& tip);

 private:
  void Keep(const QString& path, const QString& key, const QString& tip);

  Settings settings_;                     // the configuration to estimate with
  Estimate estimate_;                     // works out one tool tip
  std::map<std::string, QString> known_;  // tool tips by key; kCostPending while asked
  // Estimates one file at a time. Declared last, so it stops first: what still waits is
  // dropped and the estimate in progress finishes.
  SerialWorker worker_;
};

}  // namespace jetdesk
