// jetdesk-markergen: writes a synthetic pattern marker as an HP-GL plot file.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "MarkerGenerator.h"

// Parses roll width, marker length, seed and a required output path with CLI11, which rejects a
// side outside the header's limits before anything is written and returns its own exit code. A
// path of "-" streams the marker to standard output; any other path is created or truncated in
// binary mode so the HP-GL bytes go out unchanged. If generating, writing or flushing fails, the
// partial file is closed and removed, and the program exits with 1.
int main(int argc, char** argv) {
  jetdesk::MarkerOptions options;
  std::string outputPath;

  CLI::App app{
      "Writes a synthetic garment marker (HP-GL) of a given size; equal seeds give equal files."};
  app.add_option("--width-m", options.widthM, "Roll width across the carriage, metres")
      ->capture_default_str()
      ->check(CLI::Range(jetdesk::kMarkerMinSideM, jetdesk::kMarkerMaxWidthM));
  app.add_option("--length-m", options.lengthM, "Marker length along the paper, metres")
      ->capture_default_str()
      ->check(CLI::Range(jetdesk::kMarkerMinSideM, jetdesk::kMarkerMaxLengthM));
  app.add_option("--seed", options.seed, "Layout and shape seed")->capture_default_str();
  app.add_option("-o,--output", outputPath, "Plot file to write ('-' for standard output)")
      ->required();
  CLI11_PARSE(app, argc, argv);

  if (outputPath == "-") {
    if (!jetdesk::WriteMarker(options, std::cout)) {
      std::cerr << "jetdesk-markergen: writing to standard output failed\n";
      return 1;
    }
    return 0;
  }
  std::ofstream file(outputPath, std::ios::binary | std::ios::trunc);
  if (!file) {
    std::cerr << "jetdesk-markergen: cannot create " << outputPath << "\n";
    return 1;
  }
  if (!jetdesk::WriteMarker(options, file) || !file.flush()) {
    std::cerr << "jetdesk-markergen: writing " << outputPath << " failed\n";
    file.close();
    std::remove(outputPath.c_str());
    return 1;
  }
  return 0;
}
