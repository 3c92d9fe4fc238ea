#pragma once
// Who may do what through the web page: the rules every request passes before any
// handler sees it. Reads from this computer need nothing; the page's own files (everything
// outside /api/) are read from anywhere, since they hold no data and a browser cannot send
// the token when it opens the page; every change, and every other read from another
// computer, needs the token; and the Host header must name this server, so a web site
// whose name an attacker points at 127.0.0.1 (DNS rebinding) is refused.

#include <cstdint>
#include <string>
#include <string_view>

#include "web/ListenAddress.h"

namespace jetdesk {

// What the rules say of a request.
enum class Access : uint8_t {
  kAllowed,     // on to the handler
  kNeedsToken,  // 401: no token, or a wrong one
  kWrongHost,   // 421: the Host header names another server
};

// The parts of a request the rules look at.
struct RequestFacts {
  std::string_view method;         // "GET", "POST", …
  std::string_view path;           // the URL's path, without the query
  bool fromLoopback = false;       // the client is on this computer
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
