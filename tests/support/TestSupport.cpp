/*
 * Holds filesystem and comparison helpers for the tests. TempDir tries random names under the
 * system temporary folder until create_directory makes a new one, so each object owns a fresh
 * folder, and it removes the folder tree when destroyed, ignoring errors. The other helpers
 * compare stroke lists byte for byte, read a whole file, and give folders fixed at build time.
 */
#include "support/TestSupport.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace jetdesk::test {

TempDir::TempDir() {
  std::random_device random;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("jetdesk-test-" + std::to_string(random()));
    // create_directory returns false when the name already exists, which restarts the loop; other
    // failures throw.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::WriteFile(const std::string& name, std::string_view bytes) const {
  std::filesystem::path file = path_ / name;
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

bool SameStrokes(const SegmentList& a, const SegmentList& b) {
  // The empty check avoids handing memcmp a possibly null data pointer; the comparison covers each
  // segment's raw bytes.
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(PlotSegment)) == 0);
}

std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path CorpusDir() {
  std::filesystem::path dir = JETDESK_CORPUS_DIR;
  // An empty path lets callers skip corpus tests when the folder is absent.
  return std::filesystem::is_directory(dir) ? dir : std::filesystem::path();
}

std::filesystem::path SourceDir() {
  return JETDESK_SOURCE_DIR;
}

}  // namespace jetdesk::test
