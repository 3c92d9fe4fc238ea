// Loads arbitrary bytes as config.ini: the load must never crash, every value that later
// steps divide by or index with must be usable, and a save followed by a load must work
// and give a record that is just as usable.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/PrintConfig.h"
#include "config/PrintConfigFields.h"

namespace {

// One scratch folder per process, removed at exit; in memory where possible, since every
// save syncs the file to its disk.
struct Scratch {
  std::filesystem::path dir;
  std::filesystem::path input;
  std::filesystem::path saved;
  Scratch() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::string pattern = (base / "jetdesk-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    input = dir / "config.ini";
    saved = dir / "saved.ini";
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckUsable(const jetdesk::PrintConfig& c) {
  Require(c.JetPrintHead >= 1 && c.JetPrintHead <= jetdesk::kMaxCartridges);
  for (float positive : {c.xScaleRatio, c.yScaleRatio, c.XSCALE_T, c.XSCALE_R, c.YSCALE_T,
                         c.YSCALE_R, c.dotsPerUnit, c.rowsPerUnit, c.EdLineSection}) {
    Require(std::isfinite(positive) && positive > 0);
    Require(std::isfinite(positive / positive));
  }
  Require(std::isfinite(c.XSCALE_T / c.XSCALE_R) && c.XSCALE_T / c.XSCALE_R > 0);
  Require(std::isfinite(c.YSCALE_T / c.YSCALE_R) && c.YSCALE_T / c.YSCALE_R > 0);
  Require(std::isfinite(c.MAXWIDTH) && std::isfinite(c.EdLeftValue));
  Require(c.USBPACKAGESIZE >= 2048 && c.USBPACKAGESIZE <= 65535 && c.USBPACKAGESIZE % 512 == 0);
  Require(c.USBTIMEOUT >= 0);
  Require(c.nozzlesAllCartridges > 0 && c.firingSlotsAllCartridges > 0);
  Require(c.ELineWidth >= 1 && c.startOffsetDots >= 0 && c.DPINumPerM > 1005);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  std::FILE* file = std::fopen(scratch.input.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  jetdesk::PrintConfig config;
  Require(config.Load(scratch.input));
  CheckUsable(config);

  std::error_code ignored;
  std::filesystem::remove(scratch.saved, ignored);
  Require(config.Save(scratch.saved));
  jetdesk::PrintConfig again;
  Require(again.Load(scratch.saved));
  CheckUsable(again);
  Require(jetdesk::ListConfigFields(again).size() == jetdesk::ListConfigFields(config).size());
  return 0;
}
