#include "platform/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace jetdesk {

namespace {

// What stands in for bytes that do not decode.
constexpr char32_t kReplacement = U'\uFFFD';
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
// Largest code point and the surrogate range, which UTF-8 must not carry.
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
// Output room reserved per input byte before converting; iconv asks for more if needed.
constexpr size_t kUtf8BytesPerGbByte = 2;

bool IsAscii(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Without a GB18030 converter in the C library, plain ASCII still reads correctly.
std::string AsciiOnly(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
    } else {
      out += kReplacementUtf8;
    }
  }
  return out;
}

}  // namespace

std::string Gb18030ToUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  iconv_t converter = iconv_open("UTF-8", "GB18030");
  if (converter == reinterpret_cast<iconv_t>(-1)) return AsciiOnly(bytes);

  std::string out(bytes.size() * kUtf8BytesPerGbByte + kReplacementUtf8.size(), '\0');
  char* in = const_cast<char*>(bytes.data());  // iconv does not write through it
  size_t inLeft = bytes.size();
  size_t written = 0;
  while (inLeft > 0) {
    char* outPtr = out.data() + written;
    size_t outLeft = out.size() - written;
    const size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    written = out.size() - outLeft;
    if (result != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // An invalid byte is replaced and skipped alone, so that a valid character right
    // after it survives; a sequence cut off by the end of the data is one replacement.
    const bool truncated = errno == EINVAL;
    if (out.size() - written < kReplacementUtf8.size()) out.resize(out.size() * 2);
    out.replace(written, kReplacementUtf8.size(), kReplacementUtf8);
    written += kReplacementUtf8.size();
    if (truncated) break;
    ++in;
    --inLeft;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(converter);
  out.resize(written);
  return out;
}

std::u32string Utf8ToCodePoints(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;  // smallest value the length may carry (no overlong forms)
    if (lead < 0x80) {
      out += lead;
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    // Take continuation bytes while they fit; a broken sequence becomes one
    // replacement and decoding resumes at the byte that broke it.
    size_t taken = 1;
    while (taken < length && i + taken < text.size() &&
           (static_cast<unsigned char>(text[i + taken]) & 0xC0) == 0x80) {
      value = (value << 6) | (static_cast<unsigned char>(text[i + taken]) & 0x3F);
      ++taken;
    }
    const bool valid = taken == length && value >= minimum && value <= kMaxCodePoint &&
                       (value < kFirstSurrogate || value > kLastSurrogate);
    out += valid ? value : kReplacement;
    i += taken;
  }
  return out;
}

std::string Utf8Prefix(std::string_view text, size_t count) {
  size_t end = 0;
  for (size_t seen = 0; end < text.size() && seen < count; ++seen) {
    ++end;
    // Continuation bytes (10xxxxxx) belong to the character before them.
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(text.substr(0, end));
}

}  // namespace jetdesk
