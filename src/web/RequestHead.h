#pragma once
// A request's head (its request line and header lines) as the bytes arrived on the socket,
// before any HTTP library reads them: where it ends, and what is wrong with it. A parser
// that keeps its strings NUL-terminated cuts a header value or the path at a NUL and goes
// on with the rest, so "Bearer TOKEN\0junk" would pass as the token and "add-copy%00junk"
// as add-copy; a head holding a NUL, raw or percent-encoded, is refused whole instead.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace jetdesk {

// What is wrong with a head.
enum class HeadFault : uint8_t {
  kNone,
  kNul,         // a NUL byte in the request line or in a header line
  kEncodedNul,  // "%00" in the request line: a NUL once its path or an argument is decoded
};

// Bytes of the whole head at the start of `received`: any blank lines before the request
// line, the request line, the header lines and the blank line that ends them (lines end in
// CRLF or a bare LF, as the server reads them). Nothing while that blank line has not come.
std::optional<size_t> HeadBytes(std::string_view received);

// What is wrong with `head`, a whole head.
HeadFault FindHeadFault(std::string_view head);

}  // namespace jetdesk
