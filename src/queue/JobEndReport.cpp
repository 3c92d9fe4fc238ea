/*
 * Sorts how a print job ended into a journal result and a reason, and works out where a restart
 * should begin from the bands the plotter accepted. ReportJobEnd runs these steps in turn. It
 * packs their output, together with a one-line text, into an EndedJob.
 */
#include "queue/JobEndReport.h"

#include <algorithm>
#include <cstdio>

#include "journal/ResumePosition.h"
#include "platform/ProgramPaths.h"
#include "queue/QueueEntry.h"

namespace jetdesk {
namespace {

constexpr const char* kCompletedReason = "打印完成";
constexpr const char* kCancelledReason = "操作员取消";
constexpr const char* kDeclinedReason = "通信校验多次出错，操作员停止重试";
constexpr const char* kControllerEndedReason = "绘图仪提前结束了作业";
constexpr const char* kLinkLostReason = "与绘图仪的连接已断开";
constexpr const char* kEndUnansweredReason = "绘图仪未确认作业结束";
constexpr const char* kClosingReason = "程序退出时作业未结束";
constexpr const char* kNoRasterReason = "无法准备打印数据";

// What people read after the file's name, by result.
constexpr const char* kCompletedText = "打印完成";
constexpr const char* kCancelledText = "已取消";
constexpr const char* kControllerEndedText = "绘图仪提前结束";
constexpr const char* kLinkLostText = "与绘图仪断开";
constexpr const char* kAbandonedText = "未打印完";
// Follows them when the rest can be printed; %.2f is the position, centimetres.
constexpr const char* kResumeTextFormat = "，从%.2f厘米处可继续";
constexpr const char* kNameSeparator = "：";

const char* TextOfResult(JobResult result) {
  switch (result) {
    case JobResult::kCompleted:
      return kCompletedText;
    case JobResult::kCancelled:
      return kCancelledText;
    case JobResult::kControllerEnded:
      return kControllerEndedText;
    case JobResult::kLinkLost:
      return kLinkLostText;
    case JobResult::kAbandoned:
      break;
  }
  return kAbandonedText;
}

}  // namespace

JobResult ResultOfEnd(const JobEnd& end) {
  // Completion overrides any cause; after that, a quit always reports as abandoned.
  if (end.complete) return JobResult::kCompleted;
  if (end.cause == JobEndCause::kQuit) return JobResult::kAbandoned;
  switch (end.cause) {
    case JobEndCause::kControllerEnded:
      return JobResult::kControllerEnded;
    case JobEndCause::kLinkLost:
      return JobResult::kLinkLost;
    // Declined retries and an operator cancel share one result; ReasonOfEnd tells them apart.
    case JobEndCause::kRetriesDeclined:
    case JobEndCause::kCancelled:
      return JobResult::kCancelled;
    case JobEndCause::kNoRaster:
      return JobResult::kAbandoned;
    case JobEndCause::kRanOut:
    case JobEndCause::kQuit:
      break;
  }
  // Every band went but the plotter never confirmed the end (a cancel, even one that came
  // while the job was closing, is recorded as the job's cause).
  return JobResult::kLinkLost;
}

// Within each result, the cause chooses the reason: declined retries or an operator cancel, a lost
// link or an unanswered end, no raster or closing.
std::string ReasonOfEnd(const JobEnd& end) {
  switch (ResultOfEnd(end)) {
    case JobResult::kCompleted:
      return kCompletedReason;
    case JobResult::kCancelled:
      return end.cause == JobEndCause::kRetriesDeclined ? kDeclinedReason : kCancelledReason;
    case JobResult::kControllerEnded:
      return kControllerEndedReason;
    case JobResult::kLinkLost:
      return end.cause == JobEndCause::kLinkLost ? kLinkLostReason : kEndUnansweredReason;
    case JobResult::kAbandoned:
      break;
  }
  return end.cause == JobEndCause::kNoRaster ? kNoRasterReason : kClosingReason;
}

std::optional<float> ResumeStart(const PrintingJob& job, int32_t bandsAccepted) {
  // Bands past bandsResumable lie in the label margin and never move the restart point. With 12
  // accepted and 10 resumable, the restart comes after band 10.
  const int32_t resumed = std::min(bandsAccepted, job.bandsResumable);
  // If no usable band was accepted, or there is no band height to scale by, the entry keeps the
  // start it began with, which may be none.
  if (resumed <= 0 || job.bandHeightUnits <= 0) return job.startAt;
  return ShownStartCm(ResumeStartCm(job.startCm, job.bandHeightUnits, resumed));
}

EndedJob ReportJobEnd(const PrintingJob& job, const JobEnd& end) {
  EndedJob finished;
  finished.path = job.path;
  finished.result = ResultOfEnd(end);
  finished.reason = ReasonOfEnd(end);
  finished.bandsAccepted = end.transfer.bandsAccepted;
  finished.bandsTotal = job.bandsTotal;
  finished.text =
      std::string(FileNameOf(job.path)) + kNameSeparator + TextOfResult(finished.result);
  // A completed job leaves resumeCm empty, and its text has no resume clause.
  if (finished.result == JobResult::kCompleted) return finished;
  finished.resumeCm = ResumeStart(job, end.transfer.bandsAccepted);
  // With no resume position, the text ends after the result, e.g. "c.plt：未打印完".
  if (finished.resumeCm) {
    char resume[96];
    std::snprintf(resume, sizeof resume, kResumeTextFormat,
                  static_cast<double>(*finished.resumeCm));
    finished.text += resume;
  }
  return finished;
}

}  // namespace jetdesk
