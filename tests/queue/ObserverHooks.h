#pragma once
// An observer of a print service made of functions, for tests that follow one or two of
// its events; subscribed while it lives.

#include <functional>

#include "queue/QueueService.h"

namespace jetdesk::test {

class ObserverHooks final : public QueueObserver {
 public:
  explicit ObserverHooks(QueueService& service) : service_(service) { service.AddObserver(*this); }
  ~ObserverHooks() override { service_.RemoveObserver(*this); }
  ObserverHooks(const ObserverHooks&) = delete;
  ObserverHooks& operator=(const ObserverHooks&) = delete;

  void RowChanged(const RowEvent& event) override {
    if (rowChanged) rowChanged(event);
  }
  void JobFinished(EntryId id, const EndedJob& job) override {
    if (jobFinished) jobFinished(id, job);
  }
  void ProgressChanged(int32_t percent) override {
    if (progressChanged) progressChanged(percent);
  }

  std::function<void(const RowEvent& event)> rowChanged;             // may be empty
  std::function<void(EntryId id, const EndedJob& job)> jobFinished;  // may be empty
  std::function<void(int32_t percent)> progressChanged;              // may be empty

 private:
  QueueService& service_;
};

}  // namespace jetdesk::test
