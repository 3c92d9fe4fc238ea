#include "plotfile/HpglLexer.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace jetdesk {
namespace {

// A token as text: "PU 100,100" (letters, then the numbers), "SP'1'" (letters, then the
// parameters when no numbers were read), "PD+LB'XY'" (a label that lowers the pen),
// "PE(100,100 abs up)" (an encoded point).
std::string Describe(const HpglToken& token) {
  std::ostringstream text;
  if (token.kind == HpglTokenKind::kEncodedPoint) {
    const EncodedPoint& p = token.point;
    text << "PE(" << p.x << "," << p.y << (p.absolute ? " abs" : "") << (p.penUp ? " up" : "")
         << ")";
    return text.str();
  }
  const bool instruction = token.kind == HpglTokenKind::kInstruction;
  if (instruction && token.lowerPen) text << "PD+";
  text << static_cast<char>(token.mnemonic >> 8) << static_cast<char>(token.mnemonic & 0xFF);
  if (instruction && token.joined != 0) {
    text << "+" << static_cast<char>(token.joined >> 8) << static_cast<char>(token.joined & 0xFF);
  }
  if (!token.values.empty()) {
    const char* separator = " ";
    for (double value : token.values) {
      text << separator << value;
      separator = ",";
    }
  } else if (instruction && !token.parameters.empty()) {
    text << "'" << token.parameters << "'";
  }
  return text.str();
}

// Every token of `input`, fed in pieces that end at each of `cuts` (byte offsets), the
// way a file is read: what a piece leaves unused comes again at the front of the next.
std::string LexInPieces(const std::string& input, const std::set<size_t>& cuts) {
  HpglLexer lexer;
  std::string pending;
  std::string tokens;
  size_t read = 0;
  auto cut = cuts.begin();
  while (true) {
    const size_t next = cut != cuts.end() ? *cut++ : input.size();
    pending.append(input, read, next - read);
    read = next;
    const bool final = read == input.size();
    lexer.Feed(pending, final);
    HpglToken token;
    while (lexer.Next(token)) tokens += (tokens.empty() ? "" : " ") + Describe(token);
    pending.erase(0, lexer.Used());
    if (final) return tokens;
  }
}

struct PieceCase {
  const char* name;      // what a piece boundary could break
  std::string input;     // plot file bytes
  std::string expected;  // its tokens, described
};

// Wherever the pieces of a file end, it reads as the same tokens; the drawing alone would
// not show a lost pen change, scaling or instruction that draws nothing by itself.
TEST(HpglLexer, ReadsTheSameTokensWhereverPiecesEnd) {
  const PieceCase cases[] = {
      {"instruction and trailing mnemonic", "IN;SP1;PU100,100 PD;PA200,-5;LT;",
       "IN SP'1' PU 100,100 PD PA 200,-5 LT"},
      {"number then letter ends an instruction", "PA10,10PD20,20;IP0,0,4,4;",
       "PA 10,10 PD 20,20 IP 0,0,4,4"},
      {"joined mnemonics", "PUPA400,400;PDPR5,5;", "PU+PA 400,400 PD+PR 5,5"},
      {"encoded polyline",
       "PU0,0;PE<=G\xC2G\xC2"
       "c\xC0\xBF;PD5,5;",
       "PU 0,0 PE(100,100 abs up) PE(50,0) PD 5,5"},
      {"escape with data", "\x1b*b5WPD9,9;PD1,1;\x1b%1BSC0,1,0,1;", "PD 1,1 SC 0,1,0,1"},
      {"escape ending an instruction", "PU0,0;PD10,0\x1b%0A\x1b%1BPD10,10;",
       "PU 0,0 PD 10,0 PD 10,10"},
      {"PJL line", "@PJL SET X=\"PD9,9;\"\r\nPD1,1;", "PD 1,1"},
      {"labels and their end bytes", "LBA;B\x03PDLBXY\x03LBx\nDI0,1;",
       "LB'A;B' PD+LB'XY' LB DI 0,1"},
      {"page number", "VS5;PG2000;PG;", "VS'5' PG 2000 PG 0"},
      {"alternate dialect header, whatever its separator", "A,$60:M0,0,D400,0", "PU 0,0 PD 400,0"},
  };
  for (const PieceCase& c : cases) {
    ASSERT_EQ(LexInPieces(c.input, {}), c.expected) << c.name;
    for (size_t size = 1; size < c.input.size(); ++size) {
      std::set<size_t> everySize;
      for (size_t at = size; at < c.input.size(); at += size) everySize.insert(at);
      EXPECT_EQ(LexInPieces(c.input, everySize), c.expected) << c.name << ", pieces of " << size;
      EXPECT_EQ(LexInPieces(c.input, {size}), c.expected) << c.name << ", cut at " << size;
    }
  }
}

}  // namespace
}  // namespace jetdesk
