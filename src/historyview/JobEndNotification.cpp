/*
 * Builds a job-end notification: any result but completion is an error, and the headline avoids
 * repeating the unfinished word. For example, kAbandoned gives "打印未完成", while kCancelled gives
 * "打印未完成：已取消".
 */
#include "historyview/JobEndNotification.h"

#include "historyview/HistoryTable.h"

namespace jetdesk {

DesktopNotification JobEndNotification(const EndedJob& job) {
  DesktopNotification notification;
  notification.error = job.result != JobResult::kCompleted;
  const bool saysItAll = !notification.error || job.result == JobResult::kAbandoned;
  notification.summary = saysItAll ? "打印" + std::string(ResultWords(job.result))
                                   : "打印未完成：" + std::string(ResultWords(job.result));
  notification.body = job.text;
  return notification;
}

}  // namespace jetdesk
