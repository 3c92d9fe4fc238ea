#include "sim/PaperFolder.h"

#include <gtest/gtest.h>

namespace jetdesk {
namespace {

// A paper is named after the plot file's whole name: a backslash belongs to a Linux file
// name, so files that differ only before one never write the same picture.
TEST(PaperPathFor, NamesThePaperAfterTheWholeFileName) {
  const std::filesystem::path folder = "/papers";
  const struct {
    const char* plotFile;
    int copy;
    const char* paper;
  } cases[] = {
      {"/work/b.plt", 1, "/papers/b.plt-1.png"},
      {"/work/a\\b.plt", 1, "/papers/a\\b.plt-1.png"},
      {"/work/a\\b.plt", 2, "/papers/a\\b.plt-2.png"},
      {"c.plt", 3, "/papers/c.plt-3.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PaperPathFor(folder, c.plotFile, c.copy), std::filesystem::path(c.paper))
        << c.plotFile;
  }
}

}  // namespace
}  // namespace jetdesk
