/*
 * Writes one-bit rows to a PNG through PngWriter, then reads the file back with libpng's
 * simplified API to check which pixels came out black. It also checks that a zero width, an
 * unwritable path and a Close with rows still missing are all refused.
 */
#include "platform/PngWriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// Reads a PNG back as one gray byte per pixel.
std::vector<uint8_t> ReadGray(const std::string& path, uint32_t& width, uint32_t& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_GRAY;
  // With the format set to gray, PNG_IMAGE_SIZE is width × height bytes, one per pixel, and the
  // row stride of 0 below asks for rows packed at that width. On failure the empty vector leaves
  // width at 0, so the size assertions stop the test before any indexing.
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = image.width;
  height = image.height;
  return pixels;
}

TEST(PngWriter, SetBitsAreBlackLeftmostPixelInTheLowestBit) {
  test::TempDir dir;
  const std::string path = (dir.path() / "rows.png").string();
  PngWriter png;
  ASSERT_TRUE(png.Open(path, 10, 2)) << png.Error();
  // Bit n of byte b is pixel 8b + n. So 0x02 in the second byte is pixel 8 + 1, and 0x80 is pixel
  // 7. Bits for pixels 10 to 15 lie past the width.
  const uint8_t first[2] = {0x01, 0x02};   // pixels 0 and 9
  const uint8_t second[2] = {0x80, 0x00};  // pixel 7
  ASSERT_TRUE(png.WriteRow(first));
  ASSERT_TRUE(png.WriteRow(second));
  ASSERT_TRUE(png.Close()) << png.Error();

  uint32_t width = 0;
  uint32_t height = 0;
  const std::vector<uint8_t> gray = ReadGray(path, width, height);
  ASSERT_EQ(width, 10u);
  ASSERT_EQ(height, 2u);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const bool ink = (y == 0 && (x == 0 || x == 9)) || (y == 1 && x == 7);
      EXPECT_EQ(gray[y * width + x], ink ? 0 : 255) << x << "," << y;
    }
  }
}

TEST(PngWriter, RefusesBadSizesMissingRowsAndUnwritablePaths) {
  test::TempDir dir;
  PngWriter png;
  // A zero width is refused before any file is made; the bad folder below is what must leave an
  // error text.
  EXPECT_FALSE(png.Open((dir.path() / "empty.png").string(), 0, 5));
  EXPECT_FALSE(png.Open((dir.path() / "no" / "such" / "folder.png").string(), 8, 1));
  EXPECT_FALSE(png.Error().empty());
  ASSERT_TRUE(png.Open((dir.path() / "short.png").string(), 8, 2));
  const uint8_t row[1] = {0xFF};
  ASSERT_TRUE(png.WriteRow(row));
  // Two rows were promised at Open and only one was written, so Close has to report failure.
  EXPECT_FALSE(png.Close());
}

}  // namespace
}  // namespace jetdesk
