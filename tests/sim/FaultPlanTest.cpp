/*
 * Checks ParseFaultPlan against two tables of texts: good texts must parse and set each plan field
 * to its expected value, and bad texts must fail with an error containing a given phrase while
 * leaving the plan as it was. Each expected plan is a default plan changed by a setter, and the
 * PrintTo overloads name each case by its text in test output.
 */
#include "sim/FaultPlan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace jetdesk {
namespace {

struct GoodCase {
  const char* text;
  FaultPlan want;
};

// Starting from a default plan means only the fields the setter touches differ from the defaults;
// a captureless lambda converts to this function pointer.
FaultPlan With(void (*set)(FaultPlan&)) {
  FaultPlan plan;
  set(plan);
  return plan;
}

void PrintTo(const GoodCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class FaultPlanParses : public testing::TestWithParam<GoodCase> {};

TEST_P(FaultPlanParses, EveryKindLandsInItsField) {
  FaultPlan plan;
  // The empty text expects the default seed, so a parse that only assigned the fields it named
  // would leave 99 and fail.
  plan.seed = 99;  // replaced as a whole on success
  std::string error;
  ASSERT_TRUE(ParseFaultPlan(GetParam().text, plan, error)) << error;
  const FaultPlan& want = GetParam().want;
  EXPECT_EQ(plan.corruptFrames, want.corruptFrames);
  EXPECT_DOUBLE_EQ(plan.corruptRate, want.corruptRate);
  EXPECT_DOUBLE_EQ(plan.notReadyRate, want.notReadyRate);
  EXPECT_EQ(plan.unplugMs, want.unplugMs);
  EXPECT_EQ(plan.unplugAfterFrame, want.unplugAfterFrame);
  EXPECT_EQ(plan.pauseAfterFrame, want.pauseAfterFrame);
  EXPECT_EQ(plan.endAfterFrame, want.endAfterFrame);
  EXPECT_EQ(plan.slowPacketMs, want.slowPacketMs);
  EXPECT_EQ(plan.seed, want.seed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FaultPlanParses,
    testing::Values(GoodCase{"", FaultPlan{}},
                    GoodCase{"corrupt=3", With([](FaultPlan& p) { p.corruptFrames = 3; })},
                    GoodCase{"corrupt-rate=0.25", With([](FaultPlan& p) { p.corruptRate = 0.25; })},
                    GoodCase{"notready=1", With([](FaultPlan& p) { p.notReadyRate = 1; })},
                    GoodCase{"unplug=2.5@7", With([](FaultPlan& p) {
                               // The time before the @ is in seconds: 2.5 s becomes 2500 ms, and
                               // the number after the @ is the frame.
                               p.unplugMs = 2500;
                               p.unplugAfterFrame = 7;
                             })},
                    GoodCase{"pause=0,end=4,slow=40,seed=12", With([](FaultPlan& p) {
                               p.pauseAfterFrame = 0;
                               p.endAfterFrame = 4;
                               p.slowPacketMs = 40;
                               p.seed = 12;
                             })}));

struct BadCase {
  const char* text;
  const char* complaint;  // part of the error text
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class FaultPlanRefuses : public testing::TestWithParam<BadCase> {};

TEST_P(FaultPlanRefuses, BadTextLeavesThePlanAlone) {
  FaultPlan plan;
  // A preset value: every bad case must leave it unchanged, including "corrupt=-1", which names
  // this very field.
  plan.corruptFrames = 5;
  std::string error;
  EXPECT_FALSE(ParseFaultPlan(GetParam().text, plan, error));
  EXPECT_NE(error.find(GetParam().complaint), std::string::npos) << error;
  EXPECT_EQ(plan.corruptFrames, 5);
}

// "unplug=3" fails for lacking its @frame, a trailing comma leaves an empty entry with no value,
// and a key repeated with another key between still counts as twice.
INSTANTIATE_TEST_SUITE_P(
    Texts, FaultPlanRefuses,
    testing::Values(BadCase{"melt=1", "unknown fault"}, BadCase{"corrupt", "no value"},
                    BadCase{"corrupt=-1", "bad value"}, BadCase{"corrupt=2x", "bad value"},
                    BadCase{"notready=1.5", "bad value"}, BadCase{"unplug=3", "bad value"},
                    BadCase{"unplug=0@2", "bad value"}, BadCase{"unplug=2@-1", "bad value"},
                    BadCase{"end=1,corrupt=1,end=2", "twice"}, BadCase{"corrupt=1,", "no value"}));

}  // namespace
}  // namespace jetdesk
