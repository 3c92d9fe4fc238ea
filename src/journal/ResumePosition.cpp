#include "journal/ResumePosition.h"

#include "journal/Sha256.h"
#include "platform/FileIdentity.h"
#include "plotfile/PlotDrawing.h"
#include "raster/JobGeometry.h"

namespace jetdesk {
namespace {

// The queue's start positions are hundredths of a centimetre.
constexpr int64_t kHundredthsPerCm = 100;
constexpr int64_t kMmPerCm = 10;
// Plot units in a hundredth of a centimetre.
constexpr int64_t kUnitsPerHundredth = kPlotUnitsPerMm * kMmPerCm / kHundredthsPerCm;

}  // namespace

float ResumeStartCm(float startCm, int32_t bandHeightUnits, int32_t bandsAccepted) {
  if (bandsAccepted <= 0) return startCm;
  // The cut the job was printed from, in the same units as its bands.
  const int64_t firstNotAccepted =
      int64_t{StartUnitsFromCm(startCm)} + int64_t{bandsAccepted} * bandHeightUnits;
  const int64_t hundredths = firstNotAccepted / kUnitsPerHundredth;
  return static_cast<float>(static_cast<double>(hundredths) / kHundredthsPerCm);
}

std::optional<float> ResumeStartCm(const JobRow& job) {
  if (job.job.bandHeightUnits <= 0 || job.progress.bandsAccepted >= job.job.bandsTotal) {
    return std::nullopt;
  }
  return ResumeStartCm(job.job.startCm, job.job.bandHeightUnits, job.progress.bandsAccepted);
}

bool FileStillAsRecorded(const JobStart& job) {
  const std::optional<FileIdentity> now = IdentityOf(job.filePath);
  if (!now || now->bytes != job.fileBytes || now->modifiedNs != job.fileModifiedNs) return false;
  return Sha256HexOfFile(job.filePath) == job.contentHash;
}

}  // namespace jetdesk
