/*
 * Tests the INI reader and writer from outside. ParseIntText and ParseRealText turn the leading
 * number of a value into an int32 or a float. An IniProfile reads its file when it is built and
 * answers ReadString and ReadInt, matching section and key regardless of letter case. It collects
 * WriteString calls in memory and writes them to disk only at Flush. The helpers read files back
 * and list folder entries to prove that a flush leaves no stray files.
 */
#include "platform/IniProfile.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "support/TestSupport.h"

namespace jetdesk {
namespace {

using test::TempDir;

// The file's lines without the blank ones.
std::string NonBlankLines(const std::filesystem::path& path) {
  // Blank lines are dropped so the expectations need not match the spacing the writer puts between
  // sections.
  std::istringstream in(test::ReadFileText(path));
  std::string line, lines;
  while (std::getline(in, line)) {
    if (!line.empty()) lines += line + "\n";
  }
  return lines;
}

std::vector<std::string> FolderEntries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(ParseIntTextTest, ReadsLeadingDecimalIntegerAndSaturates) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  const Case cases[] = {
      {"42", 42},
      {"  \t-17", -17},
      {"+5", 5},
      {"12abc", 12},
      {"3.9", 3},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"- 5", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-99999999999999999999999", INT32_MIN},
      {"00000000000000000000000001234", 1234},
  };
  // Worked cases: 2147483648 saturates to INT32_MAX, the long run of leading zeros before 1234
  // still reads as 1234 rather than overflowing, and 3.9 stops at the dot.
  for (const Case& c : cases) EXPECT_EQ(ParseIntText(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ParseRealTextTest, ReadsLeadingNumberAndRefusesNonFinite) {
  struct Case {
    const char* text;
    float expected;
  };
  const Case cases[] = {
      {"180.0", 180.0f}, {"  1.5cm", 1.5f}, {"+2.25", 2.25f}, {"-3", -3.0f}, {".5", 0.5f},
      {"1e2", 100.0f},   {"abc", 0.0f},     {"", 0.0f},       {"+-1", 0.0f}, {"inf", 0.0f},
      {"nan", 0.0f},     {"1e39", 0.0f},    {"-1e400", 0.0f}, {"1,5", 1.0f},
  };
  // 1e39 is beyond float range and reads as 0, like inf and nan; 1,5 stops at the comma and gives
  // 1.
  for (const Case& c : cases) {
    EXPECT_EQ(ParseRealText(c.text), c.expected) << '"' << c.text << '"';
  }
}

class IniProfileReadTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // The Long and Chinese values are 120 characters each, over the read limit; each Chinese
  // character takes three UTF-8 bytes.
  std::filesystem::path path_ = dir_.WriteFile("config.ini",
                                               "; a comment\n"
                                               "[Print]\n"
                                               "Width=180.0\n"
                                               "Empty=\n"
                                               "Count=  25 \n"
                                               "Word=abc\n"
                                               "Long=" +
                                                   Repeat("x", 120) +
                                                   "\n"
                                                   "Chinese=" +
                                                   Repeat("厂", 120) + "\n");
};

TEST_F(IniProfileReadTest, StringsFollowPresenceDefaultsAndLengthLimit) {
  IniProfile ini(path_);
  EXPECT_FALSE(ini.ReadFailed());
  EXPECT_EQ(ini.ReadString("Print", "Width", "d"), "180.0");
  EXPECT_EQ(ini.ReadString("PRINT", "width", "d"), "180.0");
  EXPECT_EQ(ini.ReadString("Print", "Empty", "d"), "");
  EXPECT_EQ(ini.ReadString("Print", "Missing", "d"), "d");
  EXPECT_EQ(ini.ReadString("Other", "Width", "d"), "d");
  EXPECT_EQ(ini.ReadString("Print", "Long", ""), Repeat("x", 99));
  // 99 whole Chinese characters come back, so the cut counts characters and never splits one; a
  // long default is cut to the same length.
  EXPECT_EQ(ini.ReadString("Print", "Chinese", ""), Repeat("厂", 99));
  EXPECT_EQ(ini.ReadString("Print", "Missing", Repeat("y", 150)), Repeat("y", 99));
}

TEST_F(IniProfileReadTest, IntegersFollowPresenceDefaults) {
  IniProfile ini(path_);
  EXPECT_EQ(ini.ReadInt("print", "COUNT", 7), 25);
  // A key that is present but empty or not numeric gives 0, not the default; only a missing key
  // gives 7.
  EXPECT_EQ(ini.ReadInt("Print", "Empty", 7), 0);
  EXPECT_EQ(ini.ReadInt("Print", "Word", 7), 0);
  EXPECT_EQ(ini.ReadInt("Print", "Missing", 7), 7);
}

TEST(IniProfileTest, MissingFileReadsAsEmpty) {
  TempDir dir;
  IniProfile ini(dir.path() / "config.ini");
  EXPECT_FALSE(ini.ReadFailed());
  EXPECT_EQ(ini.ReadString("A", "b", "fallback"), "fallback");
  EXPECT_EQ(ini.ReadInt("A", "b", -3), -3);
}

TEST(IniProfileTest, NewFileListsSectionsAndKeysInWriteOrder) {
  TempDir dir;
  auto path = dir.path() / "config.ini";
  IniProfile ini(path);
  ini.WriteString("B", "z", "1");
  ini.WriteString("A", "y", "2");
  ini.WriteString("B", "a", "3");
  // The replaced key keeps its first spelling, z, and its first position, as the expected text
  // shows.
  ini.WriteString("b", "Z", "4");  // same key, other letter case: replaced in place
  EXPECT_FALSE(std::filesystem::exists(path)) << "nothing reaches the disk before Flush";
  ASSERT_TRUE(ini.Flush());
  EXPECT_EQ(NonBlankLines(path), "[B]\nz=4\na=3\n[A]\ny=2\n");
  // Only config.ini is in the folder, so the flush leaves no temporary file behind.
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"config.ini"});
}

TEST(IniProfileTest, FlushKeepsForeignKeysAndCommentsAndAppendsNewKeys) {
  TempDir dir;
  auto path = dir.WriteFile("config.ini", "[A]\n; keep me\nold=1\nother=x\n");
  IniProfile ini(path);
  ini.WriteString("A", "OLD", "2");
  ini.WriteString("A", "new", "3");
  ASSERT_TRUE(ini.Flush());
  IniProfile again(path);
  EXPECT_EQ(again.ReadString("A", "old", ""), "2");
  EXPECT_EQ(again.ReadString("A", "other", ""), "x");
  EXPECT_EQ(again.ReadString("A", "new", ""), "3");
  EXPECT_NE(test::ReadFileText(path).find("; keep me"), std::string::npos);
  // The new key is appended after the keys already in the section.
  EXPECT_LT(test::ReadFileText(path).find("other"), test::ReadFileText(path).find("new"));
}

TEST(IniProfileTest, LineBreakInValueCannotAddKeys) {
  TempDir dir;
  auto path = dir.path() / "config.ini";
  IniProfile ini(path);
  ini.WriteString("A", "name", "x\n[B]\nevil=1\r");
  ASSERT_TRUE(ini.Flush());
  IniProfile again(path);
  // The line breaks come back as spaces and the trailing carriage return is gone, so the value
  // stays on one line and no B section appears.
  EXPECT_EQ(again.ReadString("A", "name", ""), "x [B] evil=1");
  EXPECT_EQ(again.ReadString("B", "evil", "absent"), "absent");
}

TEST(IniProfileTest, FlushIntoMissingFolderFailsWithoutLeftovers) {
  TempDir dir;
  IniProfile ini(dir.path() / "nowhere" / "config.ini");
  ini.WriteString("A", "b", "c");
  EXPECT_FALSE(ini.Flush());
  // Flush makes no missing folder and leaves nothing in the parent.
  EXPECT_TRUE(FolderEntries(dir.path()).empty());
}

TEST(IniProfileTest, UnreadableFileIsNotOverwritten) {
  TempDir dir;
  auto path = dir.path() / "config.ini";
  std::filesystem::create_directory(path);  // unreadable as a file, whoever runs the test
  IniProfile ini(path);
  EXPECT_TRUE(ini.ReadFailed());
  ini.WriteString("A", "b", "c");
  // Because the file could not be read, Flush refuses rather than replace content it never saw.
  EXPECT_FALSE(ini.Flush());
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"config.ini"});
}

TEST(IniProfileTest, SaveThroughSymbolicLinkReplacesTheTarget) {
  TempDir dir;
  auto target = dir.WriteFile("real.ini", "[A]\nb=1\n");
  auto link = dir.path() / "config.ini";
  std::filesystem::create_symlink(target, link);
  IniProfile ini(link);
  ini.WriteString("A", "b", "2");
  ASSERT_TRUE(ini.Flush());
  // The link itself survives, and the new value lands in the file it points to.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(IniProfile(target).ReadString("A", "b", ""), "2");
}

}  // namespace
}  // namespace jetdesk
