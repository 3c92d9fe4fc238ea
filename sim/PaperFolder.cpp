/*
 * Writes each ended job's paper as FILE-COPY.png, counting jobs per plot file so that repeated
 * runs of one file never overwrite each other.
 */
#include "sim/PaperFolder.h"

#include "sim/VirtualPlotter.h"

namespace jetdesk {

std::filesystem::path PaperPathFor(const std::filesystem::path& folder, const std::string& plotFile,
                                   int copy) {
  const std::string name = std::filesystem::path(plotFile).filename().string();
  return folder / (name + "-" + std::to_string(copy) + ".png");
}

bool PaperFolder::JobEnded(const std::string& plotFile, std::string& error) {
  // The count goes up before writing, so the first copy is 1, and a failed write still uses up its
  // number.
  const std::filesystem::path target = PaperPathFor(folder_, plotFile, ++jobsOf_[plotFile]);
  if (plotter_.WritePaperPng(target.string(), error)) return true;
  error = target.string() + ": " + error;
  return false;
}

}  // namespace jetdesk
