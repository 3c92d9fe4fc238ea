#include "queueview/CostTips.h"

#include <optional>

#include "platform/FileIdentity.h"
#include "platform/GlyphSource.h"

namespace jetdesk {
namespace {

// What an estimate is kept by: the file's version and where it starts.
std::optional<std::string> KeyOf(const QueueEntry& entry) {
  const std::optional<FileIdentity> identity = IdentityOf(entry.path);
  if (!identity) return std::nullopt;
  return entry.path + '\n' + std::to_string(identity->bytes) + '\n' +
         std::to_string(identity->modifiedNs) + '\n' + std::to_string(entry.startCm.value_or(0.0f));
}

}  // namespace

CostTips::CostTips(Settings settings, Estimate estimate, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), estimate_(std::move(estimate)) {
  connect(this, &CostTips::estimated, this, &CostTips::Keep, Qt::QueuedConnection);
}

QString CostTips::TipFor(const QueueEntry& entry) {
  if (!entry.size) return {};
  const std::optional<std::string> key = KeyOf(entry);
  if (!key) return {};
  const auto found = known_.find(*key);
  if (found != known_.end()) return found->second;
  // Its job is being prepared or printed from the same file: estimating it now would hold
  // a second whole copy of the drawing beside the job's. It is asked for once the job ends.
  if (entry.status == EntryStatus::kPrinting) return {};
  known_[*key] = QString::fromUtf8(kCostPending);
  CostRequest request;
  request.file = entry.path;
  request.startCm = entry.startCm.value_or(0.0f);
  request.config = settings_();
  worker_.Post([this, key = *key, request = std::move(request)] {
    const std::string tip = estimate_(request);
    Q_EMIT estimated(QString::fromStdString(request.file), QString::fromStdString(key),
                     QString::fromStdString(tip));
  });
  return QString::fromUtf8(kCostPending);
}

void CostTips::Keep(const QString& path, const QString& key, const QString& tip) {
  known_[key.toStdString()] = tip;
  Q_EMIT tipReady(path);
}

CostTips::Estimate CostTips::WithJournal(const JobJournal& journal) {
  // The fonts are opened on the estimating thread, once, and used there alone.
  return [&journal, glyphs = std::shared_ptr<GlyphSource>()](const CostRequest& request) mutable {
    if (!glyphs) glyphs = CreateSystemGlyphSource();
    CostRequest paced = request;
    paced.pace = journal.MeasuredPace(kPaceJobs);
    JobCost cost;
    std::string error;
    if (!EstimateJobCost(paced, *glyphs, cost, error)) return "无法估算：" + error;
    return DescribeJobCost(cost);
  };
}

}  // namespace jetdesk
