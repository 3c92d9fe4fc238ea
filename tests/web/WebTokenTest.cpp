// The web page's token: made once, kept for the user alone, renewed on request, a token
// others could read replaced, and the comparison that leaks no timing.

#include "web/WebToken.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace jetdesk {
namespace {

namespace fs = std::filesystem;

// Keeps only the permission bits (mask 0777), so a regular file compares as 0600 without its type
// bits. A failed stat gives 0, which matches no expected mode.
unsigned ModeOf(const fs::path& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

// Neither "made" nor "here" exists yet, so WebTokenAt has to create the folders. The parent must
// come out as 0700. Each byte is two lowercase hex digits, so a token of kWebTokenBytes bytes has
// 2 * kWebTokenBytes characters.
TEST(WebToken, MadeOnceKeptPrivateAndRenewed) {
  test::TempDir dir;
  const fs::path path = dir.path() / "made" / "here" / kWebTokenFileName;
  const std::optional<std::string> token = WebTokenAt(path);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->size(), 2 * kWebTokenBytes);
  EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos) << *token;
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(ModeOf(path.parent_path()), 0700u);
  // A second call returns the stored token, which proves it is made only once.
  EXPECT_EQ(WebTokenAt(path), token);

  const std::optional<std::string> renewed = RenewWebToken(path);
  ASSERT_TRUE(renewed);
  EXPECT_NE(renewed, token);
  EXPECT_EQ(ReadWebToken(path), renewed);
  EXPECT_EQ(ModeOf(path), 0600u);
  // After renewal, no side file named path + ".new" may be left next to the token.
  EXPECT_FALSE(fs::exists(path.string() + ".new"));
}

// In each case ReadWebToken must refuse the file. WebTokenAt must then write a different token and
// leave the file at 0600.
TEST(WebToken, AFileOthersCouldReadOrThatHoldsNoTokenIsReplaced) {
  test::TempDir dir;
  const fs::path path = dir.path() / kWebTokenFileName;
  const std::string valid(2 * kWebTokenBytes, 'a');
  struct Case {
    const char* what;
    std::string content;
    unsigned mode;
  };
  // Only the first case has a trailing newline, and the final check shows a newline alone is
  // accepted. So that case fails for its 0640 mode alone. "upper case" shows that only lowercase
  // hex counts.
  const Case cases[] = {
      {"readable by the group", valid + "\n", 0640},
      {"readable by all", valid, 0644},
      {"too short", valid.substr(1), 0600},
      {"upper case", std::string(2 * kWebTokenBytes, 'A'), 0600},
      {"empty", "", 0600},
  };
  for (const Case& c : cases) {
    dir.WriteFile(kWebTokenFileName, c.content);
    // The mode is set after writing, because WriteFile gives the file whatever mode it creates it
    // with.
    fs::permissions(path, static_cast<fs::perms>(c.mode));
    EXPECT_EQ(ReadWebToken(path), std::nullopt) << c.what;
    const std::optional<std::string> made = WebTokenAt(path);
    ASSERT_TRUE(made) << c.what;
    EXPECT_NE(*made, valid) << c.what;
    EXPECT_EQ(ModeOf(path), 0600u) << c.what;
  }
  // The same token kept properly is read back.
  dir.WriteFile(kWebTokenFileName, valid + "\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadWebToken(path), valid);
}

TEST(WebToken, NoTokenWhereNoFileCanBeWritten) {
  test::TempDir dir;
  // A plain file stands where the token's folder would have to be, so no folder can be created and
  // no token comes back.
  const fs::path blocked = dir.WriteFile("a-file", "x");
  EXPECT_EQ(WebTokenAt(blocked / kWebTokenFileName), std::nullopt);
}

TEST(WebToken, TokensMatchOnlyWhenEqual) {
  const std::string token = "0123456789abcdef";
  struct Case {
    std::string given;
    bool matches;
  };
  // One-byte changes at each end, plus a length that is one shorter and one longer, check that
  // every byte and the size decide the match.
  const Case cases[] = {
      {token, true},
      {"1123456789abcdef", false},  // first byte
      {"0123456789abcdee", false},  // last byte
      {"0123456789abcde", false},   // a prefix
      {token + "0", false},         // longer
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(TokensMatch(c.given, token), c.matches) << c.given;
  // Two empty strings do not match, so an empty stored token accepts nothing.
  EXPECT_FALSE(TokensMatch("", ""));
}

}  // namespace
}  // namespace jetdesk
