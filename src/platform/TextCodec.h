#pragma once
// Conversions between the text encodings the program meets. Internal text is UTF-8.

#include <string>
#include <string_view>

namespace jetdesk {

// Decodes GB18030 bytes (the code page of Chinese plot files, a superset of GBK and
// ASCII) into UTF-8. Undecodable bytes become U+FFFD; never fails.
std::string Gb18030ToUtf8(std::string_view bytes);

// Splits UTF-8 into code points; malformed sequences become U+FFFD.
std::u32string Utf8ToCodePoints(std::string_view text);

// The first `count` characters (code points) of UTF-8 text.
std::string Utf8Prefix(std::string_view text, size_t count);

}  // namespace jetdesk
