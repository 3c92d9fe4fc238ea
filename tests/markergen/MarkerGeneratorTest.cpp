#include "MarkerGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/GlyphSource.h"
#include "platform/TextCodec.h"
#include "plotfile/HpglReader.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// Label height of a default configuration, plot units.
constexpr int32_t kDefaultLabelHeight = 144;
// Plot units per metre and per centimetre.
constexpr float kUnitsPerM = kPlotUnitsPerMm * 1000.0f;
constexpr float kUnitsPerCm = kPlotUnitsPerMm * 10.0f;

std::string Generate(double widthM, double lengthM, uint64_t seed) {
  std::string out;
  EXPECT_TRUE(WriteMarker({widthM, lengthM, seed}, out));
  return out;
}

TEST(MarkerGeneratorTest, SameSeedGivesSameBytesOnEveryOutput) {
  const std::string first = Generate(0.9, 1.2, 7);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(std::hash<std::string>{}(Generate(0.9, 1.2, 7)), std::hash<std::string>{}(first));

  std::ostringstream stream;
  ASSERT_TRUE(WriteMarker({0.9, 1.2, 7}, stream));
  EXPECT_EQ(stream.str(), first);
}

TEST(MarkerGeneratorTest, DifferentSeedsGiveDifferentMarkers) {
  const std::string one = Generate(0.9, 1.2, 1);
  EXPECT_NE(Generate(0.9, 1.2, 2), one);
  EXPECT_NE(Generate(0.9, 1.2, 0xFFFFFFFFFFFFFFFFull), one);
}

TEST(MarkerGeneratorTest, StreamOutputLargerThanOneChunkIsComplete) {
  // Several chunks: the hand-over between them must neither drop nor repeat text.
  const std::string whole = Generate(1.8, 2.0, 3);
  std::ostringstream stream;
  ASSERT_TRUE(WriteMarker({1.8, 2.0, 3}, stream));
  EXPECT_EQ(stream.str(), whole);
}

TEST(MarkerGeneratorTest, RejectsSidesOutsideTheAcceptedRange) {
  const MarkerOptions bad[] = {
      {0, 1, 1},  {1, 0, 1},    {-1, 1, 1},           {0.29, 1, 1},
      {11, 1, 1}, {1, 1001, 1}, {std::nan(""), 1, 1}, {1, std::nan(""), 1}};
  for (const MarkerOptions& options : bad) {
    std::string out = "old";
    EXPECT_FALSE(WriteMarker(options, out)) << options.widthM << " x " << options.lengthM;
    EXPECT_TRUE(out.empty());
    std::ostringstream stream;
    EXPECT_FALSE(WriteMarker(options, stream));
    EXPECT_TRUE(stream.str().empty());
  }
}

TEST(MarkerGeneratorTest, FailingStreamIsReported) {
  std::ostringstream stream;
  stream.setstate(std::ios::badbit);
  EXPECT_FALSE(WriteMarker({1.0, 1.0, 1}, stream));
}

// Reads the marker as the program would and checks that everything it draws, label
// strokes included, stays on the roll, and that pieces cover the roll to its end.
TEST(MarkerGeneratorTest, ParsedDrawingFillsTheRequestedRollAndNoMore) {
  const struct {
    double widthM;
    double lengthM;
  } rolls[] = {{0.9, 1.5}, {1.6, 0.8}, {0.3, 0.3}};
  auto glyphs = CreateSystemGlyphSource();
  VirtualClock clock;
  test::RecordingPrompt prompt;
  for (const auto& roll : rolls) {
    SCOPED_TRACE(std::to_string(roll.widthM) + " x " + std::to_string(roll.lengthM));
    PlotReaderContext context{clock, *glyphs, prompt, {}};
    PlotDrawing drawing;
    drawing.labelHeight = kDefaultLabelHeight;
    ASSERT_TRUE(ParsePlotData(drawing, Generate(roll.widthM, roll.lengthM, 5), context));
    EXPECT_TRUE(prompt.messages.empty());

    // The frame spans the roll exactly; anything sticking out would widen the extents.
    // Plot files carry the length of the roll along their X axis.
    const Extents& e = drawing.extents;
    const float width = std::floor(static_cast<float>(roll.widthM) * kUnitsPerM);
    const float length = std::floor(static_cast<float>(roll.lengthM) * kUnitsPerM);
    EXPECT_FLOAT_EQ(e.maxX - e.minX, length);
    EXPECT_FLOAT_EQ(e.maxY - e.minY, width);

    // Every 10 cm along the roll holds strokes other than the frame; a layout that stops
    // early or leaves holes fails here.
    constexpr float kBand = 10 * kUnitsPerCm;
    std::vector<bool> covered(static_cast<size_t>(length / kBand), false);
    for (const PlotSegment& s : drawing.segments) {
      const bool onFrame = (s.x1 == e.minX && s.x2 == e.minX) ||
                           (s.x1 == e.maxX && s.x2 == e.maxX) ||
                           (s.y1 == e.minY && s.y2 == e.minY) || (s.y1 == e.maxY && s.y2 == e.maxY);
      if (onFrame) continue;
      for (float x : {s.x1, s.x2}) {
        const size_t band = static_cast<size_t>((x - e.minX) / kBand);
        if (band < covered.size()) covered[band] = true;
      }
    }
    for (size_t band = 0; band < covered.size(); ++band)
      EXPECT_TRUE(covered[band]) << "band " << band;
  }
}

// The reader benchmark is only comparable with a large CAD marker when the generator
// keeps its density: about 50 MB for 1.8 m x 20 m.
TEST(MarkerGeneratorTest, DensityMatchesALargeCadMarker) {
  const double bytesPerMetre = static_cast<double>(Generate(1.8, 2.0, 11).size()) / 2.0;
  EXPECT_GT(bytesPerMetre, 2.1e6);
  EXPECT_LT(bytesPerMetre, 2.9e6);
}

TEST(MarkerGeneratorTest, LabelsAreReadableGb18030WithEveryPieceName) {
  const std::string marker = Generate(1.8, 3.0, 2);
  std::set<std::string> names;
  for (size_t at = marker.find("LB"); at != std::string::npos; at = marker.find("LB", at)) {
    const size_t end = marker.find('\x03', at);
    ASSERT_NE(end, std::string::npos);
    const std::string text = Gb18030ToUtf8(std::string_view(marker).substr(at + 2, end - at - 2));
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << text;  // U+FFFD
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;  // a line feed would cut the label
    names.insert(text.substr(0, text.find(' ')));
    at = end;
  }
  for (const char* name : {"前片", "后片", "袖子", "领子", "袖口", "口袋", "排料图"}) {
    EXPECT_TRUE(names.contains(name)) << name;
  }
}

// The hand-made samples shipped with the project must read cleanly: every piece, label
// and mark inside the sheet they were drawn on.
TEST(SampleFilesTest, ShirtMarkerReadsWithinItsSheet) {
  auto glyphs = CreateSystemGlyphSource();
  VirtualClock clock;
  test::RecordingPrompt prompt;
  PlotReaderContext context{clock, *glyphs, prompt, {}};
  PlotDrawing drawing;
  drawing.labelHeight = kDefaultLabelHeight;
  ASSERT_TRUE(
      LoadPlotFile(drawing, (test::SourceDir() / "samples/shirt-marker.plt").string(), context))
      << context.lastError;
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(clock.SleepCount(), 0u);
  // Pieces span 1 cm to 59 cm across and 1 cm to 89 cm along.
  const Extents& e = drawing.extents;
  EXPECT_NEAR(e.maxX - e.minX, 58 * kUnitsPerCm, 1);
  EXPECT_NEAR(e.maxY - e.minY, 88 * kUnitsPerCm, 1);
}

TEST(SampleFilesTest, AltDialectDrawsOneStrokePerDraw) {
  const std::filesystem::path path = test::SourceDir() / "samples/alt-dialect.plt";
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::filesystem::file_size(path), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(bytes.starts_with("A,$60"));

  auto glyphs = CreateSystemGlyphSource();
  VirtualClock clock;
  test::RecordingPrompt prompt;
  PlotReaderContext context{clock, *glyphs, prompt, {}};
  PlotDrawing drawing;
  ASSERT_TRUE(ParsePlotData(drawing, bytes, context));
  EXPECT_EQ(drawing.segments.size(),
            static_cast<size_t>(std::count(bytes.begin(), bytes.end(), 'D')));
  // The cuff spans 1 cm to 25 cm across and 1 cm to 12 cm along.
  EXPECT_NEAR(drawing.extents.maxX - drawing.extents.minX, 24 * kUnitsPerCm, 1);
  EXPECT_NEAR(drawing.extents.maxY - drawing.extents.minY, 11 * kUnitsPerCm, 1);
}

}  // namespace
}  // namespace jetdesk
