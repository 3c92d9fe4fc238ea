#include "plotfile/HpglReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

using test::FakeGlyphSource;
using test::RecordingPrompt;
using namespace std::string_literals;

// Reader with fake fonts and virtual time; flipY off so strokes keep their direction.
struct ReaderFixture {
  VirtualClock clock;
  FakeGlyphSource glyphs;
  RecordingPrompt prompt;
  PlotReaderContext context{clock, glyphs, prompt, {}};
  PlotDrawing drawing;

  ReaderFixture() {
    drawing.flipY = false;
    drawing.labelHeight = 144;
  }
  bool Parse(std::string_view data) { return ParsePlotData(drawing, data, context); }
};

// Strokes as the file describes them, before the shift that puts the drawing's lowest
// corner at (100, 100); the expectation is shifted the same way for comparison.
std::vector<PlotSegment> Shifted(std::vector<PlotSegment> raw) {
  if (raw.empty()) return raw;
  const Extents box = ComputeExtents(raw);
  for (PlotSegment& s : raw) {
    s = {s.x1 - box.minX + 100, s.y1 - box.minY + 100, s.x2 - box.minX + 100,
         s.y2 - box.minY + 100};
  }
  return raw;
}

std::string Describe(const std::vector<PlotSegment>& segments) {
  std::ostringstream text;
  for (const PlotSegment& s : segments) {
    text << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ") ";
  }
  return text.str();
}

bool Same(const std::vector<PlotSegment>& a, const std::vector<PlotSegment>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const PlotSegment& p, const PlotSegment& q) {
           return std::fabs(p.x1 - q.x1) < 1e-3f && std::fabs(p.y1 - q.y1) < 1e-3f &&
                  std::fabs(p.x2 - q.x2) < 1e-3f && std::fabs(p.y2 - q.y2) < 1e-3f;
         });
}

struct StrokeCase {
  const char* name;              // what the case shows
  std::string input;             // plot file bytes
  std::vector<PlotSegment> raw;  // strokes in file coordinates
};

class ReaderStrokes : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(ReaderStrokes, ProducesTheseStrokes) {
  ReaderFixture f;
  ASSERT_TRUE(f.Parse(GetParam().input));
  const std::vector<PlotSegment> expected = Shifted(GetParam().raw);
  EXPECT_TRUE(Same(f.drawing.segments, expected))
      << "got      " << Describe(f.drawing.segments) << "\nexpected " << Describe(expected);
}

const StrokeCase kStrokeCases[] = {
    {"polyline_in_one_pd",
     "IN;SP1;PU0,0;PD400,0,400,400;PU;",
     {{0, 0, 400, 0}, {400, 0, 400, 400}}},
    {"pd_without_parameters_still_lowers_the_pen", "PU0,0;PD1;PA400,0;", {{0, 0, 400, 0}}},
    {"bare_pu_pd_only_toggle_the_pen",
     "PU0,0;PD;PA10,0;PU;PA20,0;PD;PA20,10;",
     {{0, 0, 10, 0}, {20, 0, 20, 10}}},
    {"number_then_letter_splits_instructions", "PA10,10PD20,20;", {{10, 10, 20, 20}}},
    {"comma_then_letter_splits_instructions", "PU0,0,PD5,0,PU9,9,", {{0, 0, 5, 0}}},
    {"trailing_mnemonic_is_read_again", "PU100,100 PD;PA200,100;", {{100, 100, 200, 100}}},
    {"lone_last_field_reuses_previous_y", "PU0,50;PD100;", {{0, 50, 100, 50}}},
    {"last_instruction_without_terminator", "PU0,0;PD100,200", {{0, 0, 100, 200}}},
    {"lower_case_mnemonics", "pu0,0;pd10,0;", {{0, 0, 10, 0}}},
    {"separators_and_stray_bytes", "PU 0 0;PD 1#0,,, 2*0;", {{0, 0, 10, 20}}},
    {"decimals_and_signs", "PU-1.5,+2.25;PD.5,-3.;", {{-1.5f, 2.25f, 0.5f, -3}}},
    {"cr_lf_inside_instructions", "PU0,0\r\n;PD1\r0,0;", {{0, 0, 10, 0}}},
    {"alt_dialect_header", "A,$60;M0,0,D400,0", {{0, 0, 400, 0}}},
    {"alt_dialect_keeps_every_digit",
     "A,$60;M0,0,D400,0,D400,123;",
     {{0, 0, 400, 0}, {400, 0, 400, 123}}},
    {"pen_up_sp_lifts_the_pen",
     "PU0,0;PD10,0;PUSP1;PA20,0;PD;PA30,0;",
     {{0, 0, 10, 0}, {20, 0, 30, 0}}},
    {"page_offset_after_vs5",
     "PU0,0;PD0,5;PU;VS5;PG2000;PU0,0;PD10,0;",
     {{0, 0, 0, 5}, {2000, 0, 2010, 0}}},
    {"bare_pg_adds_current_x",
     "PU0,0;PD0,5;PU300,0;PG;PU0,0;PD10,0;",
     {{0, 0, 0, 5}, {300, 0, 310, 0}}},
    {"ip_sc_scale_the_drawing",
     "IP0,0,1000,1000;SC0,100,0,100;PU0,0;PD100,100;",
     {{0, 0, 1000, 1000}}},
    {"tiny_sc_leaves_scale_alone",
     "IP0,0,1000,1000;SC0,0,0,0;PU0,0;PD100,100;",
     {{0, 0, 100, 100}}},
    {"unknown_instructions_are_skipped", "IN;SP1;XX9,9;WG50,0,90;PU0,0;PD10,0;", {{0, 0, 10, 0}}},
    {"dashes_of_type_2",
     "LT2,4;PU0,0;PD320,0;LT;PD320,10;",
     {{0, 0, 16, 0},
      {32, 0, 48, 0},
      {64, 0, 80, 0},
      {96, 0, 112, 0},
      {128, 0, 144, 0},
      {160, 0, 176, 0},
      {192, 0, 208, 0},
      {224, 0, 240, 0},
      {256, 0, 272, 0},
      {288, 0, 304, 0},
      {320, 0, 320, 0},
      {320, 0, 320, 10}}},
    {"stroke_shorter_than_a_dash_period_is_solid", "LT3,100;PU0,0;PD50,0;", {{0, 0, 50, 0}}},
    {"dash_length_zero_draws_nothing", "LT2,0;PU0,0;PD50,0;LT;PD50,5;", {{50, 0, 50, 5}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReaderStrokes, ::testing::ValuesIn(kStrokeCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Instructions beyond the garment subset, as plotter drivers and other CAD programs write
// them, with the strokes worked out by hand.
const StrokeCase kBeyondGarmentCases[] = {
    // Blanks before a mnemonic.
    {"blank_after_semicolon", "IN;SP1; PU865,1275;PD848,1294;", {{865, 1275, 848, 1294}}},
    {"blanks_keep_scaling",
     "IN; IP 0,0,100,100; SC 0,1000,0,1000; PU0,0;PD1000,1000;",
     {{0, 0, 100, 100}}},
    {"tabs_and_nuls_before_mnemonics",
     "PU0,0;\tPD10,0;\0\0PD10,10;\t \r\n PD0,10;"s,
     {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}}},
    // Relative moves.
    {"pr_after_pd_draws", "PU10,10;PD;PR5,0,0,5;", {{10, 10, 15, 10}, {15, 10, 15, 15}}},
    {"pr_with_pen_up_moves", "PU10,10;PR5,0;PD;PR0,5;", {{15, 10, 15, 15}}},
    {"pu_pd_move_by_their_pairs_until_pa",
     "PU10,10;PR;PU5,5;PD1,0;PA;PD0,0;",
     {{15, 15, 16, 15}, {16, 15, 0, 0}}},
    {"pr_lone_field_is_dropped", "PU10,10;PD;PR5,0,7;PR0,1;", {{10, 10, 15, 10}, {15, 10, 15, 11}}},
    {"page_offset_moves_positions_not_steps", "VS5;PG100;PU0,0;PD;PR10,0;", {{100, 0, 110, 0}}},
    {"pr_as_trailing_mnemonic", "PU0,0 PR;PD;PU5,0;PD0,5;", {{5, 0, 5, 5}}},
    {"joined_pa_returns_to_absolute",
     "PU10,10;PR;PD5,0;PUPA100,100;PD100,110;",
     {{10, 10, 15, 10}, {100, 100, 100, 110}}},
    {"joined_pr_moves_relatively_after_it",
     "PU10,10;PD;PAPR20,10;PD5,0;",
     {{10, 10, 20, 10}, {20, 10, 25, 10}}},
    // Arcs: chords of equal angle, the last ending on the arc's end.
    {"aa_quarter_in_three_chords",
     "PU100,0;PD;AA0,0,90,30;",
     {{100, 0, 86.60254f, 50}, {86.60254f, 50, 50, 86.60254f}, {50, 86.60254f, 0, 100}}},
    {"aa_clockwise",
     "PU0,100;PD;AA0,0,-90,45;",
     {{0, 100, 70.71068f, 70.71068f}, {70.71068f, 70.71068f, 100, 0}}},
    {"ar_centre_relative", "PU100,0;PD;AR-100,0,180,90;", {{100, 0, 0, 100}, {0, 100, -100, 0}}},
    {"aa_with_pen_up_only_moves", "PU100,0;AA0,0,90;PD0,0;", {{0, 100, 0, 0}}},
    {"aa_chord_angle_limited_to_180",
     "PU10,0;PD;AA0,0,360,500;",
     {{10, 0, -10, 0}, {-10, 0, 10, 0}}},
    {"aa_sweep_limited_to_a_turn", "PU10,0;PD;AA0,0,720,180;", {{10, 0, -10, 0}, {-10, 0, 10, 0}}},
    {"aa_without_sweep_is_ignored", "PU10,0;PD;AA0,0;PD10,5;", {{10, 0, 10, 5}}},
    // Circles: drawn whatever the pen, from angle 0; the position stays at the centre.
    {"ci_in_four_chords_pen_up",
     "PU50,50;CI10,90;PD60,50;",
     {{60, 50, 50, 60}, {50, 60, 40, 50}, {40, 50, 50, 40}, {50, 40, 60, 50}, {50, 50, 60, 50}}},
    {"ci_short_instruction", "PU0,0;CI5,180;", {{5, 0, -5, 0}, {-5, 0, 5, 0}}},
    {"ci_negative_radius_starts_at_180", "PU0,0;CI-5,180;", {{-5, 0, 5, 0}, {5, 0, -5, 0}}},
    {"ci_radius_zero_draws_nothing", "PU0,0;CI0;PD1,0;", {{0, 0, 1, 0}}},
    {"ci_scaled_with_the_drawing",
     "IP0,0,100,100;SC0,10,0,10;PU5,5;CI1,180;",
     {{60, 50, 40, 50}, {40, 50, 60, 50}}},
    // Rectangles, as outlines, whatever the pen; the position stays.
    {"ea_outline",
     "PU10,10;EA30,20;PD10,0;",
     {{10, 10, 30, 10}, {30, 10, 30, 20}, {30, 20, 10, 20}, {10, 20, 10, 10}, {10, 10, 10, 0}}},
    {"ra_outline",
     "PU10,10;RA30,20;",
     {{10, 10, 30, 10}, {30, 10, 30, 20}, {30, 20, 10, 20}, {10, 20, 10, 10}}},
    {"er_outline",
     "PU10,10;ER20,10;",
     {{10, 10, 30, 10}, {30, 10, 30, 20}, {30, 20, 10, 20}, {10, 20, 10, 10}}},
    {"rr_outline",
     "PU10,10;RR-20,-10;",
     {{10, 10, -10, 10}, {-10, 10, -10, 0}, {-10, 0, 10, 0}, {10, 0, 10, 10}}},
    {"ea_at_page_offset",
     "VS5;PG100;PU0,0;EA10,10;",
     {{100, 0, 110, 0}, {110, 0, 110, 10}, {110, 10, 100, 10}, {100, 10, 100, 0}}},
    {"shapes_dashed_like_any_stroke",
     "LT2,4;PU0,0;ER64,0;",
     {{0, 0, 16, 0},
      {32, 0, 48, 0},
      {64, 0, 64, 0},
      {64, 0, 64, 0},
      {64, 0, 48, 0},
      {32, 0, 16, 0},
      {0, 0, 0, 0},
      {0, 0, 0, 0}}},
    // Encoded polylines. 100 is "G\xC2" in base 64 (200 = 3 * 64 + 8), 50 is "c\xC0",
    // -50 is "d\xC0", 0 is "\xBF".
    {"pe_pen_up_absolute_then_relative",
     "PE<=G\xC2G\xC2"
     "c\xC0\xBF\xBF"
     "c\xC0;",
     {{100, 100, 150, 100}, {150, 100, 150, 150}}},
    {"pe_negative_and_lower_pen_by_default",
     "PU0,0;PE"
     "c\xC0"
     "d\xC0;",
     {{0, 0, 50, -50}}},
    // The reference's example: 82.83 with 7 fractional bits is 10525, sent as "yG\xC4".
    {"pe_fractional_bits", "PU0,0;PE>\xCD=yG\xC4\xBF;", {{0, 0, 82.2265625f, 0}}},
    {"pe_seven_bit", "PE7<=GeGeCb_;", {{100, 100, 150, 100}}},
    {"pe_pen_select_ignored",
     "PE:\xC1<=G\xC2G\xC2:\xC3"
     "c\xC0\xBF;",
     {{100, 100, 150, 100}}},
    {"pe_leaves_pen_as_last_pair",
     "PU0,0;PE<=G\xC2\xBF;PA0,10;PE\xBF\xBF;PA0,20;",
     {{0, 10, 0, 10}, {0, 10, 0, 20}}},
    {"pe_blanks_and_line_breaks_ignored",
     "PE<= G\xC2\r\nG\xC2\tc\xC0 \xBF;",
     {{100, 100, 150, 100}}},
    {"pe_scaled_and_page_offset",
     "IP0,0,200,200;SC0,100,0,100;VS5;PG10;PE<=\xBF\xBF"
     "c\xC0\xBF;",
     {{20, 0, 120, 0}}},
    {"pe_bytes_not_numbers_do_not_split",
     "PU0,0;PE=yG\xC4\xBF;PD0,0;",
     {{0, 0, 10525, 0}, {10525, 0, 0, 0}}},
    // Printer escapes and PJL around HP-GL/2.
    {"pjl_and_pcl_wrapper",
     "\x1b%-12345X@PJL JOB NAME=\"PD9,9;\"\r\n@PJL ENTER LANGUAGE=HPGL2\r\n\x1b"
     "E\x1b%1BIN;"
     "PU0,0;PD10,0;\x1b%0A\x1b*b3WPD5\x1b%1BPD0,10;\x1b%-12345X",
     {{0, 0, 10, 0}, {10, 0, 0, 10}}},
    {"escape_ends_an_instruction",
     "PU0,0;PD10,0\x1b%0A\x1b%1BPD10,10;",
     {{0, 0, 10, 0}, {10, 0, 10, 10}}},
    {"escape_ends_a_polyline", "PE<=G\xC2G\xC2\x1b%0A\x1b%1BPD0,0;", {{100, 100, 0, 0}}},
    {"serial_device_control", "\x1b.(;\x1b.I81;;17:\x1b.N;19:IN;PU0,0;PD10,0;", {{0, 0, 10, 0}}},
    {"escape_that_never_ends_is_its_first_two_bytes",
     "\x1b%" + std::string(70, '1') + "PU0,0;PD5,0;",
     {{0, 0, 5, 0}}},
};

INSTANTIATE_TEST_SUITE_P(BeyondGarment, ReaderStrokes, ::testing::ValuesIn(kBeyondGarmentCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct ArcCase {
  const char* name;    // what the case shows
  std::string input;   // plot file bytes, drawing one arc or circle
  size_t chords;       // strokes expected
  float startX;        // first chord's start relative to the centre
  float startY;        // first chord's start relative to the centre
  float endX;          // last chord's end relative to the centre
  float endY;          // last chord's end relative to the centre
  float chordDegrees;  // angle of every chord
  bool exactEnd;       // the end lies on an axis: no rounding allowed
};

// Every chord spans the same angle, every end lies on the circle, and the last chord ends
// exactly where the arc does.
TEST(HpglReader, ArcsAreChordsOfEqualAngle) {
  const ArcCase cases[] = {
      {"quarter at the default 5 degrees", "PU100,0;PD;AA0,0,90;", 18, 100, 0, 0, 100, 5, true},
      {"relative, clockwise", "PU0,-100;PD;AR0,100,-90;", 18, 0, -100, -100, 0, 5, true},
      {"circle at the default 5 degrees", "PU0,0;CI100;", 72, 100, 0, 100, 0, 5, true},
      {"finest chord angle", "PU0,0;CI100,0;", 720, 100, 0, 100, 0, 0.5f, true},
      {"sweep not a whole number of chords", "PU100,0;PD;AA0,0,100,30;", 4, 100, 0, -17.364818f,
       98.480775f, 25, false},
  };
  for (const ArcCase& c : cases) {
    ReaderFixture f;
    ASSERT_TRUE(f.Parse(c.input)) << c.name;
    const SegmentList& s = f.drawing.segments;
    ASSERT_EQ(s.size(), c.chords) << c.name;
    const float centreX = s.front().x1 - c.startX;
    const float centreY = s.front().y1 - c.startY;
    const float tolerance = c.exactEnd ? 0.0f : 1e-4f;
    EXPECT_NEAR(s.back().x2 - centreX, c.endX, tolerance) << c.name;
    EXPECT_NEAR(s.back().y2 - centreY, c.endY, tolerance) << c.name;
    const float radius = std::hypot(c.startX, c.startY);
    const float chordLength = 2 * radius * std::sin(c.chordDegrees * 3.14159265f / 360);
    for (size_t i = 0; i < s.size(); ++i) {
      EXPECT_NEAR(std::hypot(s[i].x2 - centreX, s[i].y2 - centreY), radius, 1e-3) << c.name;
      EXPECT_NEAR(std::hypot(s[i].x2 - s[i].x1, s[i].y2 - s[i].y1), chordLength, 1e-3) << c.name;
      if (i > 0) {
        EXPECT_EQ(s[i].x1, s[i - 1].x2) << c.name;
      }
    }
  }
}

// A CR is never stored, so one after every ';' changes nothing a file means, but it
// keeps every instruction off the fast path for plain moves: both must agree.
TEST(HpglReader, PlainMovesReadAlikeOnBothPaths) {
  const std::string marker = test::ReadFileText(test::SourceDir() / "samples" / "shirt-marker.plt");
  ASSERT_FALSE(marker.empty());
  const std::string edges =
      "PU0,0;PD;PD12;PA5,5;PD1,2;PD1,;PD-;PA7,8;PU9999999999999999,5;pd3,4;PA-5,-6;"
      "PA1,2,3;PU;PA4,4;VS5;PG100;PD5,5,6,6;PD+1,2;PD1.5,2;PD3,4 ;PD5,6";
  for (const std::string& input : {marker, edges}) {
    std::string withCarriageReturns;
    for (char c : input) {
      withCarriageReturns += c;
      if (c == ';') withCarriageReturns += '\r';
    }
    ReaderFixture plain;
    ReaderFixture general;
    ASSERT_TRUE(plain.Parse(input));
    ASSERT_TRUE(general.Parse(withCarriageReturns));
    EXPECT_TRUE(test::SameStrokes(plain.drawing.segments, general.drawing.segments));
    EXPECT_EQ(plain.drawing.labelHeight, general.drawing.labelHeight);
  }
}

// Files are read in pieces; wherever a piece ends, the drawing must be the one the whole
// file gives at once.
TEST(HpglReader, ReadingInPiecesGivesTheSameDrawing) {
  const std::string inputs[] = {
      test::ReadFileText(test::SourceDir() / "samples" / "shirt-marker.plt"),
      test::ReadFileText(test::SourceDir() / "samples" / "alt-dialect.plt"),
      "PU100,100 PD;PA200,100;PA10,10PD20,20;LBA;B\x03PU0,0,PD5,0,PU9,9,DI-1,1;LBx\ny",
      "LT2,4;PU0,0;PD320,0;LT;PD320,10;VS5;PG2000;PU0,0;PD10,0;LB" + std::string(3000, 'x'),
      "\x1b%-12345X@PJL ENTER LANGUAGE=HPGL2\r\n\x1b%1BIN;SP1; PU0,0;PD;PR5,5;PA;"
      "PE7<=GeGeCb_;PE<=G\xC2G\xC2"
      "c\xC0\xBF;\x1b*b5WABCDE\x1b.(;\x1b.I81;;17:"
      "AA0,0,90,10;CI20;EA3,3;RR4,-4;\x1b%0A\x1b%-12345X\x1b%" +
          std::string(70, '1') + "PU0,0;PD5,0;PE<=G\xC2G",
  };
  for (const std::string& input : inputs) {
    ASSERT_FALSE(input.empty());
    ReaderFixture whole;
    ASSERT_TRUE(whole.Parse(input));
    for (size_t chunk : {1u, 2u, 3u, 5u, 7u, 64u, 4096u}) {
      ReaderFixture pieces;
      std::istringstream in(input);
      ASSERT_TRUE(ParsePlotStream(pieces.drawing, in, pieces.context, input.size(), chunk));
      EXPECT_TRUE(test::SameStrokes(pieces.drawing.segments, whole.drawing.segments)) << chunk;
      EXPECT_EQ(pieces.glyphs.characters, whole.glyphs.characters) << chunk;
      EXPECT_EQ(pieces.glyphs.escapements, whole.glyphs.escapements) << chunk;
    }
  }
}

TEST(HpglReader, FinishingShiftsToOneHundredAndFlipsY) {
  ReaderFixture f;
  f.drawing.flipY = true;
  ASSERT_TRUE(f.Parse("IN;SP1;PU0,0;PD400,0,400,400;PU;"));
  EXPECT_TRUE(Same(f.drawing.segments, {{100, 500, 500, 500}, {500, 500, 500, 100}}))
      << Describe(f.drawing.segments);
  const Extents& box = f.drawing.extents;
  EXPECT_EQ(box.minX, 100);
  EXPECT_EQ(box.minY, 100);
  EXPECT_EQ(box.maxX, 500);
  EXPECT_EQ(box.maxY, 500);
}

TEST(HpglReader, EmptyInputGivesEmptyDrawing) {
  for (bool flip : {false, true}) {
    ReaderFixture f;
    f.drawing.flipY = flip;
    ASSERT_TRUE(f.Parse(""));
    EXPECT_TRUE(f.drawing.segments.empty());
    EXPECT_EQ(f.drawing.extents.minX, 100);
    EXPECT_EQ(f.drawing.extents.minY, 100);
    EXPECT_EQ(f.drawing.extents.maxX, 100);
    EXPECT_EQ(f.drawing.extents.maxY, flip ? 0 : 100);
  }
}

struct LabelCase {
  const char* name;     // what the case shows
  std::string input;    // plot file bytes
  std::u32string text;  // characters handed to the font
};

class ReaderLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ReaderLabels, HandsThisTextToTheFont) {
  ReaderFixture f;
  ASSERT_TRUE(f.Parse(GetParam().input));
  EXPECT_EQ(f.glyphs.characters, GetParam().text);
}

const LabelCase kLabelCases[] = {
    {"ended_by_etx", "LBABC\x03", U"ABC"},
    {"semicolon_is_text", "LBA;B\x03PU0,0;", U"A;B"},
    {"ended_by_line_feed", "LBABC\nPU0,0;", U"ABC"},
    {"ended_by_eot", "LBABC\x04", U"ABC"},
    {"ended_by_end_of_data", "LBABC", U"ABC"},
    {"ended_by_printer_escape", "LBABC\x1b%0A\x1b%1BLBD\x03", U"ABCD"},
    {"numbers_and_commas_inside", "LB12,PD34\x03", U"12,PD34"},
    {"pen_down_label", "PDLBXY\x03", U"XY"},
    {"gb18030_bytes", "LB\xC7\xB0\xC6\xAC\x03", U"前片"},
    {"too_short_is_ignored", "LBA\n", U""},
    {"one_character_with_etx", "LBA\x03", U"A"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReaderLabels, ::testing::ValuesIn(kLabelCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(HpglReader, LabelUsesPositionHeightAndDirection) {
  ReaderFixture f;
  ASSERT_TRUE(f.Parse("PU100,200;DI-1,1;LBA\x03SI0.2,0.4;LBB\x03SI0.2,4;DI0,0;LBC\x03"));
  ASSERT_EQ(f.glyphs.faces.size(), 3u);
  EXPECT_EQ(f.glyphs.faces[0], "宋体");
  EXPECT_EQ(f.glyphs.escapements, (std::vector<int32_t>{1350, 1350, 2700}));
  EXPECT_EQ(f.glyphs.heights, (std::vector<int32_t>{144, 144, 188}));
  // Each glyph is a triangle from the pen; the pen does not move between labels of the
  // same height.
  ASSERT_EQ(f.drawing.segments.size(), 9u);
  const PlotSegment first = f.drawing.segments[0];
  const PlotSegment second = f.drawing.segments[3];
  EXPECT_EQ(first.x1, second.x1);
  EXPECT_EQ(first.y1, second.y1);
}

TEST(HpglReader, DirectionCoversAllQuadrants) {
  const std::pair<const char*, int32_t> cases[] = {
      {"DI1,0;", 0},      {"DI1,1;", 450},   {"DI0,1;", 900},   {"DI-1,0;", 1800},
      {"DI-1,-1;", 2250}, {"DI0,-1;", 2700}, {"DI1,-1;", 3150}, {"DI0,0;", 2700},
  };
  for (const auto& [instruction, escapement] : cases) {
    ReaderFixture f;
    ASSERT_TRUE(f.Parse(std::string(instruction) + "LBA\x03"));
    ASSERT_EQ(f.glyphs.escapements.size(), 1u) << instruction;
    EXPECT_EQ(f.glyphs.escapements[0], escapement) << instruction;
  }
}

TEST(HpglReader, HugeNumbersStayFinite) {
  ReaderFixture f;
  ASSERT_TRUE(f.Parse("PU0,0;PD" + std::string(400, '9') + ",-" + std::string(50, '9') + ";SI1," +
                      std::string(300, '9') + ";VS5;PG" + std::string(40, '9') + ";PD5,5;"));
  const Extents& box = f.drawing.extents;
  for (float v : {box.minX, box.minY, box.maxX, box.maxY}) EXPECT_TRUE(std::isfinite(v));
}

TEST(HpglReader, RepeatedScalingStaysFinite) {
  ReaderFixture f;
  std::string plot = "PU0,0;PD5,5;";
  for (int i = 0; i < 200; ++i) plot += "IP0,0,13216,8128;SC0,3304,0,2032;";
  plot += "PU0,0;PD5,5;PU0,9;PD1,1;";
  ASSERT_TRUE(f.Parse(plot));
  const Extents& box = f.drawing.extents;
  for (float v : {box.minX, box.minY, box.maxX, box.maxY}) EXPECT_TRUE(std::isfinite(v));
  for (const PlotSegment& s : f.drawing.segments) {
    for (float v : {s.x1, s.y1, s.x2, s.y2}) EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(HpglReader, LabelThatNeverEndsIsReadToTheEnd) {
  ReaderFixture f;
  const size_t textChars = kMaxLabelChars - 7;
  ASSERT_TRUE(f.Parse("LB" + std::string(textChars, 'x') + ";PU0,0;"));
  EXPECT_EQ(f.glyphs.characters.size(), textChars + 7u);  // ";PU0,0;" is text too
}

// Each character of a label costs hundreds of bytes of strokes, so a label longer than
// any marker carries fails the load instead of filling memory; whether the file is read
// whole or in pieces makes no difference.
TEST(HpglReader, LabelLongerThanTheLimitFailsTheLoad) {
  const std::string longest = "LB" + std::string(kMaxLabelChars, 'x') + "\x03PU0,0;";
  const std::string tooLong = "LB" + std::string(kMaxLabelChars + 1, 'x') + "\x03PU0,0;";
  // Four bytes a character: within the limit as characters, though not as bytes.
  std::string wide = "LB";
  for (size_t i = 0; i < kMaxLabelChars; ++i) wide += "\x81\x30\x81\x30";
  const std::string neverEnds = "LB" + std::string(size_t{1} << 20, 'x');
  const struct {
    const char* name;
    const std::string& input;
    bool loads;
  } cases[] = {
      {"longest", longest, true},
      {"one character more", tooLong, false},
      {"four-byte characters", wide, true},
      {"never ends", neverEnds, false},
  };
  for (const auto& c : cases) {
    ReaderFixture whole;
    EXPECT_EQ(whole.Parse(c.input), c.loads) << c.name;
    EXPECT_EQ(whole.context.lastError.empty(), c.loads) << c.name;
    ReaderFixture pieces;
    std::istringstream in(c.input);
    EXPECT_EQ(ParsePlotStream(pieces.drawing, in, pieces.context, c.input.size(), 4096), c.loads)
        << c.name;
    if (!c.loads) {
      EXPECT_TRUE(pieces.drawing.segments.empty()) << c.name;
      // The text beyond the limit is never turned into strokes.
      EXPECT_LE(pieces.glyphs.characters.size(), kMaxLabelChars) << c.name;
    }
  }
}

TEST(HpglReader, DashesFinerThanMemoryFailTheLoadClearly) {
  ReaderFixture f;
  EXPECT_FALSE(f.Parse("LT2,0.0000001;PU0,0;PD900000000,0;"));
  EXPECT_FALSE(f.context.lastError.empty());
  EXPECT_TRUE(f.drawing.segments.empty());
}

TEST(HpglReader, MoreStrokesThanTheBudgetFailTheLoad) {
  ReaderFixture f;
  f.context.maxSegments = 3;
  EXPECT_TRUE(f.Parse("PU0,0;PD1,0,2,0,3,0;"));
  EXPECT_FALSE(f.Parse("PU0,0;PD1,0,2,0,3,0,4,0;"));
  EXPECT_TRUE(f.drawing.segments.empty());
  EXPECT_FALSE(f.Parse("LT2,1;PU0,0;PD100,0;"));
}

TEST(LoadPlotFile, RetriesOpeningForFifteenSecondsOfClockTime) {
  ReaderFixture f;
  EXPECT_FALSE(LoadPlotFile(f.drawing, "/nonexistent/folder/plot.plt", f.context));
  EXPECT_EQ(f.clock.SleepCount(), 30u);
  EXPECT_EQ(f.clock.SleptMs(), 15000u);
  EXPECT_FALSE(f.context.lastError.empty());
}

TEST(LoadPlotFile, RefusesShortPathsWithoutWaiting) {
  ReaderFixture f;
  EXPECT_FALSE(LoadPlotFile(f.drawing, "a.p", f.context));
  EXPECT_EQ(f.clock.SleepCount(), 0u);
}

// Something that only a plot file can be opened at once: a FIFO would wait for a writer
// forever, and nothing that is not a plain file is worth waiting for.
TEST(LoadPlotFile, RefusesWhatIsNotAPlainFileWithoutWaiting) {
  test::TempDir dir;
  const std::filesystem::path fifo = dir.path() / "pipe.plt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path folder = dir.path() / "folder.plt";
  std::filesystem::create_directory(folder);
  for (const std::filesystem::path& path : {fifo, folder}) {
    ReaderFixture f;
    EXPECT_FALSE(LoadPlotFile(f.drawing, path.string(), f.context)) << path;
    EXPECT_EQ(f.clock.SleepCount(), 0u) << path;
    EXPECT_FALSE(f.context.lastError.empty()) << path;
  }
}

// Bytes that no CAD system writes into a plot file would read as strokes of random
// length; such a file is refused. Plot-file text with its odd bytes still loads.
TEST(LoadPlotFile, RefusesFilesThatAreNotText) {
  std::mt19937 random(7);
  std::string noise(size_t{1} << 20, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());
  std::string utf16;
  for (char c : std::string("IN;PU0,0;PD400,0,400,400;")) utf16 += {c, '\0'};
  std::string padded = "IN;PU0,0;PD400,0;";
  padded += std::string(4096, '\0');
  // A label in GB18030, bytes of an encoded polyline, a printer escape, and the DOS
  // end-of-file mark.
  const std::string text =
      "\x1b%-12345X\x1b.(IN;PU0,0;PD400,0;LB\xb2\xe2\xca\xd4\x03PE<=\xc8\xa5\xfe?;\x1a";
  // What a plotter driver prints to a file: NUL padding, a PJL job around PCL that
  // enters HP-GL/2; and the same padding ahead of noise.
  const std::string driverPadding(size_t{128} << 10, '\0');
  const std::string driverOutput =
      driverPadding +
      "\x1b%-12345X@PJL JOB NAME=\"marker\"\r\n@PJL ENTER LANGUAGE=HPGL2\r\n"
      "\x1b"
      "E\x1b%0BIN;SP1;PU0,0;PD400,0,400,400;PU;SP0;\x1b%0A\x1b"
      "E\x1b%-12345X@PJL EOJ\r\n";
  const std::string paddedNoise = driverPadding + noise;
  const std::string onlyPadding = driverPadding;
  std::string strayBytes = "IN;PU0,0;";
  for (int i = 0; i < 100; ++i) strayBytes += "PD400,0;";
  strayBytes += std::string(5, '\b');
  const struct {
    const char* name;
    const std::string& bytes;
    bool loads;
  } cases[] = {
      {"random bytes", noise, false},
      {"UTF-16 text", utf16, false},
      {"zero padding", padded, false},
      {"plot-file text", text, true},
      {"a few stray bytes", strayBytes, true},
      {"driver output", driverOutput, true},
      {"noise after padding", paddedNoise, false},
      {"nothing but padding", onlyPadding, false},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    ReaderFixture f;
    const auto path = dir.WriteFile("file.plt", c.bytes);
    EXPECT_EQ(LoadPlotFile(f.drawing, path.string(), f.context), c.loads) << c.name;
    EXPECT_EQ(f.context.lastError.empty(), c.loads) << c.name << ": " << f.context.lastError;
    EXPECT_EQ(f.drawing.segments.empty(), !c.loads) << c.name;
  }
}

TEST(LoadPlotFile, SecondFileReplacesTheFirst) {
  test::TempDir dir;
  ReaderFixture f;
  ASSERT_TRUE(
      LoadPlotFile(f.drawing, dir.WriteFile("big.plt", "PU0,0;PD0,900,900,900;"), f.context));
  ASSERT_EQ(f.drawing.segments.size(), 2u);
  const auto second = dir.WriteFile("small.plt", "PU0,0;PD10,0;");
  ASSERT_TRUE(LoadPlotFile(f.drawing, second, f.context));
  EXPECT_EQ(f.drawing.sourcePath, second.string());
  EXPECT_TRUE(Same(f.drawing.segments, {{100, 100, 110, 100}}));
  EXPECT_EQ(f.drawing.extents.maxX, 110);
  EXPECT_EQ(f.drawing.extents.maxY, 100);
}

}  // namespace
}  // namespace jetdesk
