#include "document/COrvixD4ServerDoc.h"

#include <utility>

namespace jetdesk {

COrvixD4ServerDoc::COrvixD4ServerDoc(DocumentServices withServices, std::filesystem::path iniPath)
    : services(withServices), configPath(std::move(iniPath)), localTime(LocalTimeNow) {
  config.Load(configPath);
}

JobPreparation COrvixD4ServerDoc::PrepareJob(const std::string& path,
                                             std::optional<float> startCm) const {
  return jetdesk::PrepareJob(path, startCm, config, services, limits);
}

DrawingPreparation COrvixD4ServerDoc::MeasureFile(const std::string& path) const {
  return jetdesk::MeasureFile(path, config, services, limits);
}

DrawingPreparation COrvixD4ServerDoc::PreviewFile(const std::string& path,
                                                  std::optional<float> startCm,
                                                  bool cutAtStart) const {
  return jetdesk::PreviewFile(path, startCm, cutAtStart, config, services, limits);
}

FrameServices COrvixD4ServerDoc::Frames() const {
  // Asked at every leader, so that a clock set later (a fixed time for tests) holds.
  return FrameServices{services.glyphs, services.prompt,
                       [this] { return localTime ? localTime() : std::tm{}; }};
}

FramesPreparation COrvixD4ServerDoc::PrepareFrames(const std::string& path,
                                                   std::optional<float> startCm) const {
  JobPreparation prepared = PrepareJob(path, startCm);
  if (!prepared.job) return {nullptr, std::move(prepared.error)};
  auto frames = std::make_unique<JobFrames>(std::move(prepared.job), Frames());
  if (!frames->PrepareRaster()) return {nullptr, kNoMemoryMessage};
  return {std::move(frames), {}};
}

void COrvixD4ServerDoc::Show(std::unique_ptr<PlacedDrawing> placed) {
  preview.shown = std::move(placed);
  ++preview.version;
}

}  // namespace jetdesk
