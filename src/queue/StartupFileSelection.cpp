/*
 * Holds the start-up file list as path and tick pairs, filled from a scan of the work directory
 * and changed by the dialog's buttons. Deleting removes the files from disk as well as the rows.
 */
#include "queue/StartupFileSelection.h"

#include <filesystem>
#include <vector>

#include "queue/WorkDirectory.h"

namespace jetdesk {
namespace {

// Deletes the file of `row`; a failure is silent, the caller drops the row anyway.
void DeleteFileOf(const StartupFileSelection::Row& row) {
  std::error_code ignored;
  std::filesystem::remove(row.path, ignored);
}

}  // namespace

void StartupFileSelection::Fill(const std::string& workDirectory) {
  rows_.clear();
  for (std::string& path : FindPlotFiles(workDirectory, StartupPatterns()))
    rows_.push_back({std::move(path), false});
  closesAtOnce_ = !workDirectory.empty() && rows_.empty();
}

void StartupFileSelection::DoubleClick(int row) {
  if (Row* hit = RowAt(row)) {
    hit->ticked = !hit->ticked;
  } else {
    TickAll();
  }
}

void StartupFileSelection::DeleteAll() {
  for (const Row& row : rows_) DeleteFileOf(row);
  rows_.clear();
}

void StartupFileSelection::DeleteTicked() {
  for (const Row& row : rows_)
    if (row.ticked) DeleteFileOf(row);
  // Files are deleted in a first pass and rows dropped in a second, keyed on the tick alone, so a
  // failed delete still loses its row.
  std::erase_if(rows_, [](const Row& row) { return row.ticked; });
}

std::vector<std::string> StartupFileSelection::UntickedPaths() const {
  std::vector<std::string> paths;
  for (const Row& row : rows_)
    if (!row.ticked) paths.push_back(row.path);
  return paths;
}

void StartupFileSelection::SetTicked(int row, bool ticked) {
  if (Row* hit = RowAt(row)) hit->ticked = ticked;
}

void StartupFileSelection::SetAllTicked(bool ticked) {
  for (Row& row : rows_) row.ticked = ticked;
}

StartupFileSelection::Row* StartupFileSelection::RowAt(int row) {
  // Negative rows are checked before the cast, which would turn them into huge indices.
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return nullptr;
  return &rows_[static_cast<size_t>(row)];
}

}  // namespace jetdesk
