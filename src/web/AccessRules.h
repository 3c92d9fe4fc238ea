#pragma once
// Who may do what through the web page: the rules every request passes before any
// handler sees it. Reads from this computer need nothing; the page's own files (everything
// outside /api/) are read from anywhere, since they hold no data and a browser cannot send
// the token when it opens the page; every change, and every other read from another
// computer, needs the token; and the one Host header must name this server, so a web site
// whose name an attacker points at 127.0.0.1 (DNS rebinding) is refused. A request the
// server would read otherwise than it was sent (cut at a NUL, two Host headers of which
// another reader may take the other) is refused before anything else.

#include <cstdint>
#include <string>
#include <string_view>

#include "web/ListenAddress.h"

namespace jetdesk {

// What the rules say of a request.
enum class Access : uint8_t {
  kAllowed,       // on to the handler
  kNeedsToken,    // 401: no token, or a wrong one
  kWrongHost,     // 421: the Host header names another server
  kNulInRequest,  // 400: a NUL in the request line (raw or percent-encoded) or a header
  kHostRepeated,  // 400: more than one Host header
};

// The parts of a request the rules look at.
struct RequestFacts {
  std::string_view method;         // "GET", "POST", …
  std::string_view path;           // the URL's path, without the query
  bool fromLoopback = false;       // the client is on this computer
  bool nulInHead = false;          // its request line or a header held a NUL, raw or "%00"
  unsigned hostHeaders = 1;        // Host headers it has
  std::string_view host;           // the Host header; empty when missing
  std::string_view authorization;  // the Authorization header; empty when missing
};

// What the server knows of itself for the Host check.
struct ServerNames {
  const ListenAddress* listen = nullptr;  // the address it listens on
  uint16_t port = 0;                      // the port it is bound to
  std::string machineName;                // this computer's host name (any case)
};

// The paths of the JSON API; every other path is one of the page's files.
inline constexpr std::string_view kApiPrefix = "/api/";

// Whether `method` only reads (GET, HEAD).
bool IsReadMethod(std::string_view method);
// Whether the Host header `host` names this server: "localhost", an IP address literal,
// the listening address or the machine's name, with no port or the bound port.
bool HostNamesServer(std::string_view host, const ServerNames& names);
// The token of an "Authorization: Bearer <token>" header; empty for any other header.
std::string_view BearerToken(std::string_view authorization);
// The rules for `request` against `token`.
Access DecideAccess(const RequestFacts& request, const ServerNames& names, std::string_view token);

}  // namespace jetdesk
