/*
 * Writes a two-colour palette PNG through libpng, either to a file or, through open_memstream, to
 * a growing buffer. Open or OpenInMemory checks the size and opens the stream, and Begin then
 * creates the libpng state and writes the header. WriteRow counts rows up to the height. Close
 * finishes the image, frees the state, closes the stream and copies a memory picture into the
 * caller's string. Any failure goes through Fail, which records the reason and releases
 * everything; later WriteRow or Close calls then see a null png_ and return false.
 */
#include "platform/PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

namespace jetdesk {
namespace {

// Largest width or height the format allows, pixels.
constexpr uint32_t kMaxPngSide = 0x7FFFFFFF;

// libpng reports errors by longjmp; these wrappers keep every jump inside one C-style
// frame without C++ objects, and turn it into a false result.
bool SetUp(png_structp png, png_infop info, std::FILE* file, uint32_t width, uint32_t height) {
  // setjmp returns nonzero when libpng jumps back here after an error, so only plain C values may
  // live between this line and the calls below.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  // Bit depth 1 with a palette colour type makes each pixel a one-bit index into the two-entry
  // palette set next.
  png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Index 0 is paper, index 1 is ink.
  png_color palette[2] = {{255, 255, 255}, {0, 0, 0}};
  png_set_PLTE(png, info, palette, 2);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  // Our rows hold the leftmost pixel in the lowest bit.
  png_set_packswap(png);
  return true;
}

bool WriteOneRow(png_structp png, const uint8_t* bits) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_row(png, bits);
  return true;
}

bool Finish(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, info);
  return true;
}

// Silences libpng's own printing of warnings; errors still reach us by longjmp.
void IgnoreWarning(png_structp, png_const_charp) {}

}  // namespace

PngWriter::~PngWriter() {
  Discard();
}

bool PngWriter::Fail(std::string message) {
  error_ = std::move(message);
  Discard();
  return false;
}

// Can be called any number of times, since each field is set back to empty. Closing a memory
// stream here and freeing its buffer leaves the caller's string unchanged.
void PngWriter::Discard() {
  if (png_) {
    auto png = static_cast<png_structp>(png_);
    auto info = static_cast<png_infop>(info_);
    png_destroy_write_struct(&png, info ? &info : nullptr);
  }
  png_ = nullptr;
  info_ = nullptr;
  if (file_) std::fclose(file_);
  file_ = nullptr;
  std::free(memoryBytes_);
  memoryBytes_ = nullptr;
  memorySize_ = 0;
}

bool PngWriter::Open(const std::string& path, uint32_t width, uint32_t height) {
  // Releases an earlier image so the writer can be reused, and clears memory_ so Close copies into
  // no string.
  Discard();
  memory_ = nullptr;
  if (!Sizeable(width, height)) return false;
  file_ = std::fopen(path.c_str(), "wb");
  return Begin(path, width, height);
}

bool PngWriter::OpenInMemory(std::string& bytes, uint32_t width, uint32_t height) {
  Discard();
  memory_ = &bytes;
  if (!Sizeable(width, height)) return false;
  // The memory stream grows memoryBytes_ itself; the pointer and size are final only after fclose.
  file_ = open_memstream(&memoryBytes_, &memorySize_);
  return Begin("a picture in memory", width, height);
}

bool PngWriter::Sizeable(uint32_t width, uint32_t height) {
  // A width of 0 or of 0x80000000 is refused before any file is created.
  if (width == 0 || height == 0 || width > kMaxPngSide || height > kMaxPngSide) {
    return Fail("image size " + std::to_string(width) + "x" + std::to_string(height) +
                " cannot be written as PNG");
  }
  return true;
}

bool PngWriter::Begin(const std::string& path, uint32_t width, uint32_t height) {
  path_ = path;
  height_ = height;
  rowsWritten_ = 0;
  // path_ and height_ are already set, so this message and later ones name the target.
  if (!file_) return Fail("cannot create " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
  png_ = png;
  if (!png) return Fail("out of memory for PNG output");
  png_infop info = png_create_info_struct(png);
  info_ = info;
  if (!info) return Fail("out of memory for PNG output");
  // A long roll is millions of rows; the format allows 2^31 - 1, libpng's default far less.
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  if (!SetUp(png, info, file_, width, height)) return Fail("cannot write " + path);
  return true;
}

bool PngWriter::WriteRow(const uint8_t* bits) {
  if (!png_) return false;
  // Extra rows are refused before libpng sees them: with height 3, a fourth call fails and
  // discards the image.
  if (rowsWritten_ >= height_) return Fail("more rows than the image has");
  if (!WriteOneRow(static_cast<png_structp>(png_), bits)) return Fail("cannot write " + path_);
  ++rowsWritten_;
  return true;
}

bool PngWriter::Close() {
  if (!png_) return false;
  if (rowsWritten_ != height_) return Fail("image closed with rows missing");
  // The result is kept rather than returned at once, so the state is freed and the stream closed
  // either way.
  const bool finished = Finish(static_cast<png_structp>(png_), static_cast<png_infop>(info_));
  auto png = static_cast<png_structp>(png_);
  auto info = static_cast<png_infop>(info_);
  png_destroy_write_struct(&png, &info);
  png_ = nullptr;
  info_ = nullptr;
  // Buffered bytes reach the disk or the memory buffer only here, so a full disk may first show at
  // this step.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (memory_ != nullptr && memoryBytes_ != nullptr) memory_->assign(memoryBytes_, memorySize_);
  std::free(memoryBytes_);
  memoryBytes_ = nullptr;
  memorySize_ = 0;
  // Everything is released already, so the message is set directly instead of through Fail.
  if (!finished || !closed) {
    error_ = "cannot write " + path_;
    return false;
  }
  return true;
}

}  // namespace jetdesk
