#pragma once
// Where the web page listens: the [WEB] LISTEN setting read as an address and a port.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jetdesk {

struct ListenAddress {
  std::string host;           // the address as written, without brackets ("127.0.0.1", "::1")
  uint16_t port = 0;          // TCP port; 0: any free one (tests)
  sockaddr_storage socket{};  // the same as a socket address, IPv4 or IPv6
  socklen_t socketBytes = 0;  // bytes of `socket` in use
  bool any = false;           // the wildcard address (0.0.0.0 or ::): every interface
};

// "A.B.C.D:PORT", "[V6]:PORT" or "localhost:PORT" (127.0.0.1); nothing for an empty text
// (no web page), a name other than localhost, a missing or out-of-range port.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

// Whether `address` is a loopback address: 127.0.0.0/8, ::1, or 127.x.y.z mapped into IPv6.
bool IsLoopbackAddress(const sockaddr* address);

}  // namespace jetdesk
