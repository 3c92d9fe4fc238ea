#pragma once
// What each queued file will cost (paper, ink, time), for the size column's tool tip.
// Estimating prepares the whole job, far too slow for the UI thread: it runs on a thread of
// its own, one file at a time, and the answer comes back as a queued signal. Answers are
// kept by the file's version (path, size, modification time) and its start position, so a
// file is estimated again only when it changed.

#include <QObject>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "document/JobCostEstimate.h"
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
  // Drops what waits and lets the estimate in progress finish.
  ~CostTips() override;
  CostTips(const CostTips&) = delete;
  CostTips& operator=(const CostTips&) = delete;

  // The tool tip of `entry`'s size column when it is measured: its estimate when known,
  // else kCostPending (and the estimate is asked for). Empty for an entry not measured or
  // whose file is gone.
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
  struct Work {
    std::string key;  // what the answer is kept by
    CostRequest request;
  };
  void Run();
  void Keep(const QString& path, const QString& key, const QString& tip);

  Settings settings_;
  Estimate estimate_;
  std::map<std::string, QString> known_;  // tool tips by key; kCostPending while asked
  std::mutex mutex_;                      // guards waiting_ and stopping_
  std::condition_variable posted_;        // work or the stop arrived
  std::deque<Work> waiting_;              // asked for, not yet begun; oldest first
  bool stopping_ = false;                 // the destructor runs
  std::thread thread_;                    // started last
};

}  // namespace jetdesk
