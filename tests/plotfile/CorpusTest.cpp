// Every third-party plot file beside the project loads with finite extents and gives the
// strokes it is known to give: a file changes its strokes only when it uses instructions
// beyond the garment subset (circles, arcs, rectangles, relative and encoded polylines),
// which were once skipped.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "platform/GlyphSource.h"
#include "plotfile/HpglReader.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// FNV-1a over the exact bits of every stroke, in order.
uint64_t StrokeDigest(const SegmentList& segments) {
  // FNV-1a's 64-bit offset basis. With no strokes the loop never runs and this value is returned,
  // which is why the table's entries with 0 strokes carry it in hex.
  uint64_t hash = 14695981039346656037ull;
  for (const PlotSegment& s : segments) {
    // Coordinates are fed in the fixed order x1, y1, x2, y2 and strokes in list order. Swapping a
    // stroke's ends, or two strokes, changes the digest even when the drawing looks the same.
    for (float v : {s.x1, s.y1, s.x2, s.y2}) {
      uint32_t bits;
      // memcpy takes the float's exact bit pattern, so a change in the last bit shows, and 0.0 and
      // -0.0 give different digests.
      std::memcpy(&bits, &v, sizeof bits);
      // Shifts take the bytes low first as values, so the digest is the same on hosts of either
      // byte order.
      for (int shift = 0; shift < 32; shift += 8) {
        hash ^= (bits >> shift) & 0xFFu;
        // FNV-1a's 64-bit prime; the xor before the multiply is what makes this FNV-1a rather than
        // FNV-1.
        hash *= 1099511628211ull;
      }
    }
  }
  return hash;
}

// A file's expected result: its stroke count and digest, plus a note on why the strokes differ
// from an earlier reading.
struct KnownStrokes {
  uint64_t digest;             // StrokeDigest of the drawing
  size_t strokes;              // number of strokes
  const char* newStrokesFrom;  // what in the file the reader once skipped; nullptr when
                               // the file gives the very strokes it always gave
};

// With label height 144 and the label font. A file not listed here has to be added.
const std::map<std::string, KnownStrokes> kKnownStrokes = {
    {"aristo_ARISTO.PLT", {0x3d9340e4e6bdbcf2, 726907, "AA arcs"}},
    {"chiplotle_bird_by_brian_whitman_and_kelly_dobson.hpgl", {0x22df227392ba42e6, 7138, nullptr}},
    {"chiplotle_foal_by_douglas_repetto.hpgl", {0x79e465d164d89f3f, 3099, nullptr}},
    {"chiplotle_hpgl_import_test_file.hpgl", {0x8759fb916bdd5051, 4, nullptr}},
    {"ezdxf_BF_ISO.plt", {0x4bfba575e611994c, 28570, "PE polylines"}},
    {"ezdxf_GB01_Stahlbau.plt", {0x1ea60e36e8f60f0e, 108848, "PE polylines, CI"}},
    {"ezdxf_HSG_ISO.plt", {0x5b0e4abba8cc3734, 8007, "PE polylines"}},
    {"ezdxf_PLOTFILE.plt", {0x63a013a4edf0ed11, 4624, "PE polylines, CI"}},
    {"hp2xx_286x192.5_lh.hpg", {0x8453afbbd75bfc9e, 117, nullptr}},
    {"hp2xx_acad.hp", {0xc5ddf0a6e9f8ce0e, 1987, nullptr}},
    {"hp2xx_arcs.hp", {0xff68c5ef0b398bfd, 168, "PR, AA, CI"}},
    {"hp2xx_ascii.hp", {0xf7c22ea03aa123a5, 1048, nullptr}},
    {"hp2xx_charsets.hp", {0x679488406ebcad65, 6314, nullptr}},
    {"hp2xx_charsize.hp", {0x453a77fe7c0a5159, 352, nullptr}},
    {"hp2xx_cp.hp", {0x1add38946860da99, 1189, nullptr}},
    {"hp2xx_di.hp", {0xe61b83140d73ca1d, 1020, nullptr}},
    {"hp2xx_dt.plt", {0x59de87824295a1c1, 4081, nullptr}},
    {"hp2xx_fill.plt", {0x2481e668aaf58bc1, 902, "PR, EA"}},
    {"hp2xx_inter.hp", {0x8575f92cf767265b, 6173, nullptr}},
    {"hp2xx_iw.hp", {0x5a57e566eb667d19, 8, nullptr}},
    {"hp2xx_la.hp", {0x1010118052fc8eba, 36, "PR"}},
    {"hp2xx_lo.hp", {0x1a841eb30dfcbae1, 1308, nullptr}},
    {"hp2xx_lt.hp", {0xdafb92b4cb8b7042, 204, nullptr}},
    {"hp2xx_pages.hp", {0x21f9d31bdfb1feed, 877, "EA"}},
    {"hp2xx_pages.hpgl", {0xbcf49bd6b6b8ff7c, 35, nullptr}},
    {"hp2xx_pw.hpg", {0x6568becf65e16b95, 13984, nullptr}},
    {"hp2xx_spectrum.plt", {0xd85f91cc2b362e1a, 15894, "PR, ER, RR, CI, blanks before mnemonics"}},
    {"hp2xx_symbols.hp", {0x0cc500bec63af7b1, 8, nullptr}},
    {"hp2xx_thick.hp", {0x6450c9916e144091, 750, nullptr}},
    {"hp2xx_ul.hp", {0x133e82154bfa132d, 2826, nullptr}},
    {"hp2xx_win_1.hp", {0xc87dae2fdc9eb625, 1485, nullptr}},
    {"hpgljl_demo.hpgl", {0x183e1fd185cd17bd, 6, nullptr}},
    {"hpgljl_invalid_file.hpgl", {0xcbf29ce484222325, 0, nullptr}},
    {"hpglrendering_feature-exercise.plt", {0x85aedd2a0da7f977, 6864, "CI, AA, EA, RA, RR"}},
    {"hpglrendering_test.plt", {0xfd23389ad92a2c09, 3683, nullptr}},
    {"hpglviewer_Anca01.hpg", {0xc1987e79807eda72, 5019, nullptr}},
    {"hpglviewer_GL-C-F.plt", {0xe2e25db096758a3a, 12015, nullptr}},
    {"hpglviewer_GL-C-O.plt", {0x70078050a72195b5, 1348, nullptr}},
    {"jemgreen_test-Model.PLT", {0xb14518d3dd386699, 17, "PE polyline in a PCL wrapper"}},
    {"jemgreen_test2a-Layout1.PLT", {0x60a5bf183bbeb429, 4, "PE polylines in a PCL wrapper"}},
    {"pcb_randomLEDController_Pen3.plt", {0x657135a8b9f47021, 5626, nullptr}},
    {"pcb_randomLEDController_Pen8.plt", {0xcbf29ce484222325, 0, nullptr}},
    {"plotart_c100_engine_665bacfa_hpdm_sx_a1__7bb8d6d.hpgl", {0x01c36c0007a03639, 26051, nullptr}},
    {"plotart_composition100_manual_14d5a114_mutoh_xp5.hpgl", {0xb4a8910dbd3ce755, 49137, nullptr}},
    {"uniconvertor_1152.plt", {0x5a0dcc3cae77eeb5, 4608, nullptr}},
    {"uniconvertor_test.plt", {0xb4b7ac9e36cfcb6d, 68, nullptr}},
    {"vk2bea_Cassini.hpgl", {0x4cfaa84ad23a4739, 3239, nullptr}},
    {"vk2bea_DSN-antenna.hpgl", {0xec4b8521df520c28, 4206, nullptr}},
    {"vk2bea_HP8595E-FM.hpgl", {0x651ac2dc397c7a66, 4817, nullptr}},
    {"vk2bea_R+S-analyzer.hpgl", {0x91d06ea41aa45b99, 17595, nullptr}},
    {"vk2bea_hp.hpgl", {0xfdca5ffc452d8e6a, 1768, nullptr}},
    {"vk2bea_space-shuttle.hpgl", {0x2b90634e31b4e0e0, 4255, nullptr}},
    {"vk2bea_tektronix.hpgl", {0x04e9a0108f2d6a96, 2248, nullptr}},
};

// Reads every regular file in the corpus folder through the same loader the program uses. Each
// file is checked against kKnownStrokes, so a change to any stroke in any file fails with the new
// digest printed.
TEST(Corpus, EveryFileLoadsWithTheKnownStrokes) {
  const auto dir = test::CorpusDir();
  // Without the folder the test is skipped rather than failed, so it still passes on a checkout
  // that lacks the corpus.
  if (dir.empty()) GTEST_SKIP() << "no corpus folder beside the project";
  VirtualClock clock;
  auto glyphs = CreateSystemGlyphSource();
  test::RecordingPrompt prompt;
  // One context serves every file. The prompt therefore collects messages across the whole corpus,
  // and lastError is read only right after a failing load.
  PlotReaderContext context{clock, *glyphs, prompt, {}};
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string name = entry.path().filename().string();
    PlotDrawing drawing;
    // The table was made with this label height; another value changes the strokes of every file
    // with labels and so its digest.
    drawing.labelHeight = 144;
    // ASSERT ends the whole test at the first file that fails to load, naming it and the loader's
    // error.
    ASSERT_TRUE(LoadPlotFile(drawing, entry.path().string(), context))
        << name << ": " << context.lastError;
    const Extents& box = drawing.extents;
    // Even the two files with 0 strokes must come out with finite extents and maxX not below minX.
    for (float v : {box.minX, box.minY, box.maxX, box.maxY}) EXPECT_TRUE(std::isfinite(v)) << name;
    EXPECT_GE(box.maxX, box.minX) << name;
    const auto known = kKnownStrokes.find(name);
    // A file missing from the table fails with its digest and count printed in the form the table
    // uses. The loop then goes on, so one run lists every new file.
    if (known == kKnownStrokes.end()) {
      ADD_FAILURE() << name << " is not in the table: " << std::hex << "0x"
                    << StrokeDigest(drawing.segments) << std::dec << ", "
                    << drawing.segments.size();
      continue;
    }
    EXPECT_EQ(drawing.segments.size(), known->second.strokes) << name;
    // The message gives the new digest in hex, plus the table's note of which instructions the
    // file is expected to gain strokes from, or that it should read as always.
    EXPECT_EQ(StrokeDigest(drawing.segments), known->second.digest)
        << std::hex << "0x" << StrokeDigest(drawing.segments) << std::dec << " " << name
        << (known->second.newStrokesFrom ? " (strokes from " : " (read as always")
        << (known->second.newStrokesFrom ? known->second.newStrokesFrom : "") << ")";
  }
  // Guards against a folder with no files, where the loop would check nothing and the test would
  // pass.
  EXPECT_GT(files, 0);
  // gtest evaluates the streamed message only when the check fails, so front() is called only on a
  // non-empty list.
  EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front();
}

}  // namespace
}  // namespace jetdesk
