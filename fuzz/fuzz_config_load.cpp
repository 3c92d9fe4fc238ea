// Loads arbitrary bytes as config.ini: the load must never crash, every value that later
// steps divide by or index with must be usable, and a save followed by a load must work,
// give a record that is just as usable and lose nothing.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "config/PrintConfig.h"

namespace {

using jetdesk::fuzz::Require;

void CheckUsable(const jetdesk::PrintConfig& c) {
  Require(c.JetPrintHead >= 1 && c.JetPrintHead <= jetdesk::kMaxCartridges);
  for (float positive : {c.xScaleRatio, c.yScaleRatio, c.XSCALE_T, c.XSCALE_R, c.YSCALE_T,
                         c.YSCALE_R, c.dotsPerUnit, c.rowsPerUnit, c.EdLineSection}) {
    Require(std::isfinite(positive) && positive > 0);
  }
  Require(std::isfinite(c.XSCALE_T / c.XSCALE_R) && c.XSCALE_T / c.XSCALE_R > 0);
  Require(std::isfinite(c.YSCALE_T / c.YSCALE_R) && c.YSCALE_T / c.YSCALE_R > 0);
  Require(std::isfinite(c.MAXWIDTH) && std::isfinite(c.EdLeftValue));
  Require(c.USBPACKAGESIZE >= 2048 && c.USBPACKAGESIZE <= 65535 && c.USBPACKAGESIZE % 512 == 0);
  Require(c.USBTIMEOUT >= 0);
  Require(c.nozzlesAllCartridges > 0 && c.firingSlotsAllCartridges > 0);
  Require(c.ELineWidth >= 1 && c.startOffsetDots >= 0 && c.DPINumPerM > 1005);
}

// Saves `config` into a fresh file `name` and returns what was written.
std::string SaveFresh(const jetdesk::PrintConfig& config, const jetdesk::fuzz::ScratchDir& scratch,
                      const char* name) {
  const std::filesystem::path file = scratch.path() / name;
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  Require(config.Save(file));
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static jetdesk::fuzz::ScratchDir scratch;
  const std::filesystem::path input =
      scratch.Write("config.ini", std::string_view(reinterpret_cast<const char*>(data), size));

  jetdesk::PrintConfig config;
  Require(config.Load(input));
  CheckUsable(config);

  // Whatever was loaded, a save holds it completely: loading the save and saving again
  // writes the very same file.
  const std::string saved = SaveFresh(config, scratch, "saved.ini");
  jetdesk::PrintConfig again;
  Require(again.Load(scratch.path() / "saved.ini"));
  CheckUsable(again);
  Require(SaveFresh(again, scratch, "saved-again.ini") == saved);
  return 0;
}
