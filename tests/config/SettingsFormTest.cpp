// The settings dialogs' rules without widgets: what a dialog shows and then saves
// untouched is the configuration it was filled from, field for field, so no box is
// filled from one field and read back into another.

#include <gtest/gtest.h>

#include <map>

#include "config/PrintConfigFields.h"
#include "config/QuickSettingsForm.h"
#include "config/SettingsDialogForm.h"

namespace jetdesk {
namespace {

std::map<std::string, std::string> Fields(const PrintConfig& config) {
  auto list = ListConfigFields(config);
  return {list.begin(), list.end()};
}

// A configuration in which every value a dialog shows differs from the others, and
// that saving keeps as it is (column B derived from A, whole end corrections, a usable
// packet size, the correction equal to the selected speed's).
PrintConfig DistinctValues() {
  PrintConfig c;
  c.Load("/nonexistent/config.ini");
  int32_t next = 101;
  for (const auto& [name, ref] : ConfigFields()) {
    if (const auto* field = std::get_if<int32_t PrintConfig::*>(&ref)) c.*(*field) = next++;
  }
  c.JetPrintHead = 3;
  c.ELineWidth = 7;
  c.JETPRINTHEADWIDTH = 29;
  for (size_t slot = 0; slot < 4; ++slot) {
    c.JetPrintHeadOpenStatus[2 * slot] = c.JetPrintHeadOpenStatus[2 * slot + 1] = slot != 1;
    c.JetPrintHeadValueX[2 * slot] = static_cast<int32_t>(500 + 100 * slot);
    c.JetPrintHeadValueX[2 * slot + 1] = c.JetPrintHeadValueX[2 * slot] - 29;
    c.JetPrintHeadValueY[2 * slot] = c.JetPrintHeadValueY[2 * slot + 1] =
        static_cast<int32_t>(slot);
  }
  c.JetPrintHeadValueX[3] = 42;  // slot 2 not fitted: column B is its own
  c.USBPACKAGESIZE = 40 * 512;
  c.USBTIMEOUT = 50;
  c.BELTWIDTH = 24;
  c.UCSPEED = 1;
  c.ENSPEED = true;
  c.EdLRCrcValue = c.EdLRCrcValueMiddle;
  c.CrcAddorSub = 1;
  c.encoderType = 1;
  c.DPINumPerM = c.DPINumPerMDisk6 = 7000;
  c.FACTORYLCDTYPE = 1;
  c.FACTORYMENULANGUAGE = 1;
  c.DELETEFILE = 1;
  c.MAXWIDTH = 181.0f;
  c.EdLeftValue = 120.0f;
  c.XSCALE_T = 100.25f;
  c.YSCALE_T = 99.5f;
  c.XSCALE_R = 100.5f;
  c.YSCALE_R = 98.75f;
  c.STARTOFFSETXR = 3;
  c.STARTOFFSETYR = 4;
  c.STARTOFFSETXL = 5;
  c.STARTOFFSETYL = 6;
  c.PRINTMIRROR = c.PRINTROTATION90_UNCLOCKWISE = c.ENMOTORSETTING = c.ENUSERNAME = true;
  c.WORKPATH = "/srv/markers/工作";
  c.USERNAME = "样板服饰";
  c.xScaleRatio = ScaleRatio(c.XSCALE_T, c.XSCALE_R);
  c.yScaleRatio = ScaleRatio(c.YSCALE_T, c.YSCALE_R);
  c.dotsPerUnit = DotsPerUnit(c);
  c.startOffsetDots = StartOffsetDots(c);
  KeepEditedValuesUsable(c);
  return c;
}

TEST(SettingsFormTest, SavingWhatWasFilledChangesNothing) {
  const PrintConfig before = DistinctValues();
  PrintConfig settings = before;
  ReadBackSettingsForm(FillSettingsForm(settings), settings, [] { FAIL() << "start point"; });
  EXPECT_EQ(Fields(settings), Fields(before));

  PrintConfig quick = before;
  ReadBackQuickForm(FillQuickForm(quick), quick, [] { FAIL() << "start point"; });
  EXPECT_EQ(Fields(quick), Fields(before));
}

}  // namespace
}  // namespace jetdesk
