// A request head as it arrives: where it ends (CRLF or bare LF lines, blank lines before
// the request line) and the NUL bytes, raw or percent-encoded, that would cut it.

#include "web/RequestHead.h"

#include <gtest/gtest.h>

#include <string>

namespace jetdesk {
namespace {

using namespace std::string_literals;

TEST(RequestHead, EndsWithItsFirstBlankLine) {
  struct Case {
    const char* what;
    std::string head;   // the head, or what came of it
    std::string after;  // what follows it
    bool whole;
  };
  // The head runs through its first blank line, made of CRLF or bare LF, and leading blank lines
  // belong to it. Anything after it is left for the body, and blank lines with no request line
  // never make a whole head.
  const Case cases[] = {
      {"lines ending in CRLF", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", "", true},
      {"a body after it", "POST / HTTP/1.1\r\nHost: a\r\n\r\n", "IN;PU0,0;\r\n\r\n", true},
      {"lines ending in LF", "GET / HTTP/1.1\nHost: a\n\n", "body", true},
      {"blank lines before the request line", "\r\n\nGET / HTTP/1.1\r\n\r\n", "", true},
      {"the headers not ended", "GET / HTTP/1.1\r\nHost: a\r\n", "", false},
      {"the blank line half there", "GET / HTTP/1.1\r\nHost: a\r\n\r", "", false},
      {"half a request line", "GET / HT", "", false},
      {"blank lines and nothing else", "\r\n\r\n\n", "", false},
      {"nothing", "", "", false},
  };
  for (const Case& c : cases) {
    const std::optional<size_t> bytes = HeadBytes(c.head + c.after);
    // HeadBytes gives the head's length, not the buffer's: for the body case it is 28 bytes,
    // leaving the 13 after it.
    EXPECT_EQ(bytes, c.whole ? std::optional<size_t>(c.head.size()) : std::nullopt) << c.what;
  }
}

TEST(RequestHead, NulBytesRawOrEncodedAreFaults) {
  struct Case {
    const char* what;
    std::string head;
    HeadFault fault;
  };
  // A raw NUL anywhere in the head is kNul, while "%00" is kEncodedNul only in the request target,
  // even after leading blank lines. "%2500" decodes once to the text "%00", not a NUL, so it is no
  // fault, and header values are not percent-decoded.
  const Case cases[] = {
      {"a plain head", "GET /a?x=1 HTTP/1.1\r\nHost: a\r\n\r\n", HeadFault::kNone},
      {"a NUL in the path", "GET /a\0b HTTP/1.1\r\n\r\n"s, HeadFault::kNul},
      {"a NUL in the method", "GE\0T /a HTTP/1.1\r\n\r\n"s, HeadFault::kNul},
      {"a NUL in a header value", "GET /a HTTP/1.1\r\nX: a\0b\r\n\r\n"s, HeadFault::kNul},
      {"an encoded NUL in the path", "GET /a%00b HTTP/1.1\r\n\r\n", HeadFault::kEncodedNul},
      {"an encoded NUL in an argument", "GET /a?x=%00 HTTP/1.1\r\n\r\n", HeadFault::kEncodedNul},
      {"after blank lines", "\r\nGET /a%00 HTTP/1.1\r\n\r\n", HeadFault::kEncodedNul},
      {"an encoded percent sign and two zeros", "GET /a?x=%2500 HTTP/1.1\r\n\r\n",
       HeadFault::kNone},
      {"\"%00\" in a header, which nobody decodes", "GET /a HTTP/1.1\r\nCookie: x=%00\r\n\r\n",
       HeadFault::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(FindHeadFault(c.head), c.fault) << c.what;
}

}  // namespace
}  // namespace jetdesk
