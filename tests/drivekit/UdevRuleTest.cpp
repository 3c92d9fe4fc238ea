// The udev rule's text, and the copy of it the Debian package ships.

#include "UdevRule.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace jetdesk::drivekit {
namespace {

TEST(UdevRule, MatchesThePlotterAndGivesItToPlugdevOnly) {
  const std::string rule = PlotterUdevRule();
  // udev compares sysfs text: four lowercase hex digits, "4A44" would never match.
  EXPECT_NE(rule.find("SUBSYSTEM==\"usb\", ATTR{idVendor}==\"1209\", ATTR{idProduct}==\"4a44\""),
            std::string::npos)
      << rule;
  EXPECT_NE(rule.find("GROUP=\"plugdev\", MODE=\"0660\"\n"), std::string::npos) << rule;
  EXPECT_EQ(rule.back(), '\n');
}

TEST(UdevRule, PackagedFileIsTheGeneratedRule) {
  EXPECT_EQ(jetdesk::test::ReadFileText(JETDESK_PACKAGED_UDEV_RULE), PlotterUdevRule())
      << "regenerate " << JETDESK_PACKAGED_UDEV_RULE;
}

}  // namespace
}  // namespace jetdesk::drivekit
