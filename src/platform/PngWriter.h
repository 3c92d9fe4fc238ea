#pragma once
// Writes a 1-bit image to a PNG file row by row, so pictures of a whole roll never
// have to be held in memory. Set bits are black.

#include <cstdint>
#include <cstdio>
#include <string>

namespace jetdesk {

class PngWriter {
 public:
  PngWriter() = default;
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // Creates `path` for an image of `width` × `height` pixels. False (see Error) when the
  // file cannot be created or the size is not a valid PNG size.
  bool Open(const std::string& path, uint32_t width, uint32_t height);
  // The same, the file going into `bytes` (which must outlive the writer) when Close
  // succeeds.
  bool OpenInMemory(std::string& bytes, uint32_t width, uint32_t height);
  // Appends one row: (width + 7) / 8 bytes, pixel p in bit p % 8 of byte p / 8 (least
  // significant bit first). False after any failure.
  bool WriteRow(const uint8_t* bits);
  // Writes the end of the image. False when rows are missing or the file failed.
  bool Close();
  // Why the last call failed.
  const std::string& Error() const { return error_; }

 private:
  bool Fail(std::string message);
  void Discard();
  // False (see Error) when the size is not a valid PNG size.
  bool Sizeable(uint32_t width, uint32_t height);
  // Starts the image on file_ (null: it could not be made), named `path` in errors.
  bool Begin(const std::string& path, uint32_t width, uint32_t height);

  std::FILE* file_ = nullptr;      // the file being written
  void* png_ = nullptr;            // libpng write state
  void* info_ = nullptr;           // libpng image information
  uint32_t height_ = 0;            // rows the image has, pixels
  uint32_t rowsWritten_ = 0;       // rows written so far
  std::string path_;               // file being written
  std::string* memory_ = nullptr;  // where a picture in memory goes; null for a file
  char* memoryBytes_ = nullptr;    // the memory stream's buffer
  size_t memorySize_ = 0;          // bytes in it
  std::string error_;              // reason of the last failure
};

}  // namespace jetdesk
