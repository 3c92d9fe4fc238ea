/*
 * Finds where a request's head ends in the raw bytes and checks it for NUL bytes before any parser
 * sees it. HeadBytes skips leading CR and LF bytes, then takes the earlier of the two blank-line
 * forms.
 */
#include "web/RequestHead.h"

#include <algorithm>

namespace jetdesk {
namespace {

constexpr std::string_view kLineEnds = "\r\n";
// A line's end followed by an empty line, in either form.
constexpr std::string_view kBlankAfterCrlf = "\n\r\n";
constexpr std::string_view kBlankAfterLf = "\n\n";
constexpr std::string_view kEncodedNul = "%00";

}  // namespace

std::optional<size_t> HeadBytes(std::string_view received) {
  const size_t start = received.find_first_not_of(kLineEnds);
  if (start == std::string_view::npos) return std::nullopt;
  const size_t crlf = received.find(kBlankAfterCrlf, start);
  const size_t lf = received.find(kBlankAfterLf, start);
  if (crlf == std::string_view::npos && lf == std::string_view::npos) return std::nullopt;
  // For "GET / HTTP/1.1\r\n\r\n", "\n\r\n" is found at index 15, so the head is 15 + 3 = 18 bytes,
  // the whole input.
  return crlf < lf ? crlf + kBlankAfterCrlf.size() : lf + kBlankAfterLf.size();
}

HeadFault FindHeadFault(std::string_view head) {
  if (head.find('\0') != std::string_view::npos) return HeadFault::kNul;
  const size_t start = std::min(head.find_first_not_of(kLineEnds), head.size());
  // When no '\n' follows, find gives npos, and the length npos - start exceeds what is left, so
  // substr takes the rest. An all-CR/LF head gives start == size and an empty request line.
  const std::string_view requestLine = head.substr(start, head.find('\n', start) - start);
  return requestLine.find(kEncodedNul) == std::string_view::npos ? HeadFault::kNone
                                                                 : HeadFault::kEncodedNul;
}

}  // namespace jetdesk
