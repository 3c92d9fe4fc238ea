/*
 * Gives each fuzz process its own scratch folder, in /dev/shm when it exists, and writes inputs
 * into it, aborting through Require on failure.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <fstream>

namespace jetdesk::fuzz {

ScratchDir::ScratchDir() {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  std::string pattern = (base / "jetdesk-fuzz-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so the pattern then holds the created folder's path.
  Require(::mkdtemp(pattern.data()) != nullptr);
  dir_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::filesystem::path ScratchDir::Write(const std::string& name, std::string_view bytes) const {
  const std::filesystem::path file = dir_ / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checking after close also catches a failed flush of the buffered bytes.
  Require(out.good());
  return file;
}

}  // namespace jetdesk::fuzz
