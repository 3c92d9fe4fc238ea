/*
 * Turns DXF text values into plain UTF-8 lines. MTextLines walks an MTEXT value once, dropping
 * braces and format codes and splitting lines at "\P"; it uses ReadUnicode and AppendUtf8 to turn
 * "\U+XXXX" escapes into UTF-8 bytes. PlainText separately rewrites the "%%" codes of TEXT values.
 * The two share no state.
 */
#include "plotfile/DxfTextCodes.h"

#include <cctype>
#include <charconv>

namespace jetdesk {
namespace {

// Picks 1 to 4 UTF-8 bytes by the code point's range; e.g. 0xB0 is below 0x800, so it becomes
// 0xC0|2 = 0xC2 then 0x80|0x30 = 0xB0.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Digits of a "\U+XXXX" code.
constexpr size_t kUnicodeDigits = 4;
constexpr char32_t kLastCodePoint = 0x10FFFF;

// Reads "+XXXX" at `i` (after "\U"); moves `i` past it when it is there.
bool ReadUnicode(std::string_view value, size_t& i, std::string& line) {
  // A failed read leaves `i` unmoved, so the caller keeps "\U" literally and the following
  // characters as plain text.
  if (i + 1 + kUnicodeDigits > value.size() || value[i] != '+') return false;
  unsigned code = 0;
  const char* first = value.data() + i + 1;
  // All four characters must be hex digits; "+12G4" stops early at 'G' and fails the end check.
  const auto [end, error] = std::from_chars(first, first + kUnicodeDigits, code, 16);
  if (error != std::errc() || end != first + kUnicodeDigits || code > kLastCodePoint) {
    return false;
  }
  AppendUtf8(line, static_cast<char32_t>(code));
  i += 1 + kUnicodeDigits;
  return true;
}

}  // namespace

std::vector<std::string> MTextLines(std::string_view value) {
  // Starting with one empty line keeps back() valid and makes an empty value one empty line.
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < value.size();) {
    const char c = value[i++];
    if (c == '{' || c == '}') continue;
    // A backslash that ends the value is kept as itself.
    if (c != '\\' || i == value.size()) {
      lines.back() += c;
      continue;
    }
    const char code = value[i++];
    switch (code) {
      case 'P':
        lines.emplace_back();
        break;
      case '~':
        lines.back() += ' ';
        break;
      case '\\':
      case '{':
      case '}':
        lines.back() += code;
        break;
      case 'L':
      case 'l':
      case 'O':
      case 'o':
      case 'K':
      case 'k':
        break;  // underline, overline and strike-through switches
      case 'U':
        if (!ReadUnicode(value, i, lines.back())) lines.back() += "\\U";
        break;
      case 'S': {  // stacked text up to ';'
        // "\S1^2;" gives "1/2"; a missing ';' takes the rest of the value into the fraction.
        for (; i < value.size() && value[i] != ';'; ++i) {
          const char s = value[i];
          lines.back() += (s == '^' || s == '#') ? '/' : s;
        }
        if (i < value.size()) ++i;
        break;
      }
      // Skips through the next ';'; with no ';' the rest of the value is dropped.
      default:  // a format code with an argument up to ';'
        while (i < value.size() && value[i] != ';') ++i;
        if (i < value.size()) ++i;
        break;
    }
  }
  return lines;
}

std::string PlainText(std::string_view value) {
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    // Needs a third character, so a trailing "%%" stays literal.
    if (value.compare(i, 2, "%%") != 0 || i + 2 >= value.size()) {
      text += value[i];
      continue;
    }
    const char code = static_cast<char>(std::tolower(static_cast<unsigned char>(value[i + 2])));
    if (code == 'd') {
      text += "°";
    } else if (code == 'p') {
      text += "±";
    } else if (code == 'c') {
      text += "⌀";
    } else if (code == '%') {
      text += '%';
    } else if (code != 'u' && code != 'o') {
      // An unknown code such as "%%x" keeps all three characters.
      text += value.substr(i, 3);
    }
    // Together with the loop's ++i this steps past all three characters of the code.
    i += 2;
  }
  return text;
}

}  // namespace jetdesk
