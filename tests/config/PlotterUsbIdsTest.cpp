/*
 * Checks the plotter's USB vendor and product ids in three forms: parsed from text, written as
 * text, and kept in config.ini as VENDORID and PRODUCTID under [USB]. Parsing accepts one to four
 * hex digits on each side of a colon, in either letter case, with nothing around them. Loading
 * gives ids only when both keys parse. Saving the ids and saving the PrintConfig settings each
 * leave the other's keys and comments in place.
 */
#include "config/PlotterUsbIds.h"

#include <gtest/gtest.h>

#include "config/PrintConfig.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

using test::TempDir;

TEST(PlotterUsbIds, ParsesFourHexDigitsEachSideAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<PlotterUsbIds> ids;
  };
  const Case cases[] = {
      {"1234:5678", PlotterUsbIds{0x1234, 0x5678}},
      {"ABCD:ef01", PlotterUsbIds{0xABCD, 0xEF01}},
      {"1:2", PlotterUsbIds{0x1, 0x2}},
      {"12345:0001", std::nullopt},  // wider than an id
      {"1234", std::nullopt},
      {"1234:", std::nullopt},
      {":5678", std::nullopt},
      {"0x12:34", std::nullopt},
      {"1234:5678 ", std::nullopt},
      {"-123:5678", std::nullopt},
      {"", std::nullopt},
  };
  // An empty optional in a case means the text must be rejected.
  for (const Case& c : cases) EXPECT_EQ(ParseUsbIds(c.text), c.ids) << c.text;
  // Text output pads each id to four digits and uses lowercase, so 0x0001 becomes "0001".
  EXPECT_EQ(UsbIdsText({0xABCD, 0x0001}), "abcd:0001");
}

TEST(PlotterUsbIds, LoadNeedsBothKeys) {
  TempDir dir;
  struct Case {
    const char* file;
    std::optional<PlotterUsbIds> ids;
  };
  // Section and key names match in any letter case. A missing PRODUCTID, a value that is not hex,
  // or a file with no [USB] section each give no ids.
  const Case cases[] = {
      {"[USB]\nVENDORID=1234\nPRODUCTID=5678\n", PlotterUsbIds{0x1234, 0x5678}},
      {"[usb]\nvendorid=abcd\nproductid=0001\n", PlotterUsbIds{0xABCD, 0x0001}},
      {"[USB]\nVENDORID=1234\n", std::nullopt},
      {"[USB]\nVENDORID=1234\nPRODUCTID=zz\n", std::nullopt},
      {"[PRINT]\nPRINTAUTO=1\n", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadPlotterUsbIds(dir.WriteFile("config.ini", c.file)), c.ids) << c.file;
  }
  // A file that does not exist gives no ids rather than an error.
  EXPECT_EQ(LoadPlotterUsbIds(dir.path() / "missing.ini"), std::nullopt);
}

// The ids live beside the settings: saving either keeps the other.
TEST(PlotterUsbIds, SaveKeepsTheSettingsAndTheSettingsKeepTheIds) {
  TempDir dir;
  const std::filesystem::path path =
      dir.WriteFile("config.ini", "; kept\n[PRINT]\nUSERNAME=Jetdesk\n");
  // This writes into a file that already holds a comment and a [PRINT] section.
  ASSERT_TRUE(SavePlotterUsbIds(path, {0x1234, 0xABCD}));
  EXPECT_EQ(LoadPlotterUsbIds(path), (PlotterUsbIds{0x1234, 0xABCD}));
  PrintConfig config;
  ASSERT_TRUE(config.Load(path));
  EXPECT_EQ(config.USERNAME, "Jetdesk");
  // A changed setting forces a real rewrite, which must still keep the [USB] keys.
  config.USERNAME = "Other";
  ASSERT_TRUE(config.Save(path));
  EXPECT_EQ(LoadPlotterUsbIds(path), (PlotterUsbIds{0x1234, 0xABCD}));
  const std::string text = test::ReadFileText(path);
  EXPECT_NE(text.find("; kept"), std::string::npos);
  EXPECT_NE(text.find("VENDORID=1234"), std::string::npos);
  // The product id is written in lowercase, as UsbIdsText formats it.
  EXPECT_NE(text.find("PRODUCTID=abcd"), std::string::npos);

  // A first save makes the file and its folder.
  const std::filesystem::path fresh = dir.path() / "new" / "config.ini";
  // The folder "new" does not exist yet.
  ASSERT_TRUE(SavePlotterUsbIds(fresh, {0x0001, 0x0002}));
  EXPECT_EQ(LoadPlotterUsbIds(fresh), (PlotterUsbIds{0x0001, 0x0002}));
}

}  // namespace
}  // namespace jetdesk
