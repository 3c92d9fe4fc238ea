// The report line the elevated installer prints for its parent, read back, and the text
// that tells the person which plotter was set up.

#include "FoundPlotter.h"

#include <gtest/gtest.h>

namespace jetdesk::drivekit {
namespace {

TEST(FoundPlotter, ReportLineReadsBackAsTheSamePlotter) {
  for (const FoundPlotter& plotter :
       {FoundPlotter{{0x1234, 0x5678}, 1, 4}, FoundPlotter{{0x0BDA, 0xABCD}, 255, 127},
        FoundPlotter{{0x0000, 0x0001}, 0, 0}}) {
    const std::string line = PlotterReportLine(plotter);
    EXPECT_EQ(ParsePlotterReport(line), plotter) << line;
    EXPECT_EQ(ParsePlotterReport(line + "\n"), plotter) << line;
  }
  EXPECT_EQ(PlotterReportLine({{0x0BDA, 0xABCD}, 2, 17}), "plotter 0bda:abcd bus 2 device 17");
}

TEST(FoundPlotter, OnlyAWholeReportLineCounts) {
  const FoundPlotter plotter = {{0x1234, 0x5678}, 1, 4};
  struct Case {
    const char* output;
    bool read;  // whether it names `plotter`; otherwise it names none
  };
  const Case cases[] = {
      {"plotter 1234:5678 bus 1 device 4", true},
      {"plotter 1234:5678 bus 001 device 4\n", true},
      {"Setting up the rule\nplotter 1234:5678 bus 1 device 4\nmore\n", true},
      {"", false},
      {"\n\n", false},
      {"a plotter 1234:5678 bus 1 device 4\n", false},
      {"plotter 1234:5678\n", false},
      {"plotter 1234:5678 bus 1\n", false},
      {"plotter 1234:5678 bus 1 device\n", false},
      {"plotter 1234:5678 bus 1 device 4 \n", false},
      {"plotter 1234:5678 bus 1 device 4\r\n", false},
      {"plotter 1234:5678 bus 1 device 4x\n", false},
      {"plotter 1234:5678 bus 1 device 256\n", false},
      {"plotter 1234:5678 bus -1 device 4\n", false},
      {"plotter 1234:5678 bus 1  device 4\n", false},
      {"plotter 12345:5678 bus 1 device 4\n", false},
      {"plotter 1234 bus 1 device 4\n", false},
      {"plotter 1234:56g8 bus 1 device 4\n", false},
      // The first report line decides; a later one cannot repair it.
      {"plotter ?\nplotter 1234:5678 bus 1 device 4\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParsePlotterReport(c.output), c.read ? std::optional(plotter) : std::nullopt)
        << c.output;
  }
}

TEST(FoundPlotter, DescriptionNamesIdsBusAndDevice) {
  EXPECT_EQ(PlotterDescription({{0x1234, 0x5678}, 1, 4}), "绘图仪 USB 1234:5678（总线 1，设备 4）");
  EXPECT_EQ(PlotterDescription({{0x0BDA, 0xABCD}, 3, 112}),
            "绘图仪 USB 0bda:abcd（总线 3，设备 112）");
}

}  // namespace
}  // namespace jetdesk::drivekit
