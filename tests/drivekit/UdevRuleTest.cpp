// The udev rule's text, and the copy of it the Debian package ships.

#include "UdevRule.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace jetdesk::drivekit {
namespace {

// udev compares sysfs text: four lowercase hex digits, "4A44" or "bda" would never match.
TEST(UdevRule, MatchesThePlotterAndGivesItToPlugdevOnly) {
  struct Case {
    std::string rule;
    const char* match;
  };
  const Case cases[] = {
      {PlotterUdevRule(), "ATTR{idVendor}==\"1209\", ATTR{idProduct}==\"4a44\""},
      {PlotterUdevRule({0x0BDA, 0xABCD}), "ATTR{idVendor}==\"0bda\", ATTR{idProduct}==\"abcd\""},
      {PlotterUdevRule({0x0001, 0x0000}), "ATTR{idVendor}==\"0001\", ATTR{idProduct}==\"0000\""},
  };
  for (const Case& c : cases) {
    EXPECT_NE(c.rule.find(std::string("SUBSYSTEM==\"usb\", ") + c.match +
                          ", GROUP=\"plugdev\", MODE=\"0660\"\n"),
              std::string::npos)
        << c.rule;
    EXPECT_EQ(c.rule.back(), '\n');
  }
}

TEST(UdevRule, PackagedFileIsTheGeneratedRule) {
  EXPECT_EQ(jetdesk::test::ReadFileText(JETDESK_PACKAGED_UDEV_RULE), PlotterUdevRule())
      << "regenerate " << JETDESK_PACKAGED_UDEV_RULE;
}

}  // namespace
}  // namespace jetdesk::drivekit
