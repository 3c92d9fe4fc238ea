/*
 * Applies the web server's request rules in a fixed order. A NUL in the head is checked first,
 * then repeated Host headers, then whether Host names this server. Only after those does it look
 * at the method, the origin and the path. Anything not let through by then has to carry a bearer
 * token. Names are compared without regard to case. A port, when one is given, must parse whole
 * and equal the bound port.
 */
#include "web/AccessRules.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "web/WebToken.h"

namespace jetdesk {
namespace {

constexpr std::string_view kBearer = "bearer ";
constexpr std::string_view kLocalhost = "localhost";

// Because both ranges are passed, different lengths compare unequal. The cast to unsigned char
// keeps tolower defined for bytes above 127.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

bool IsAddressLiteral(const std::string& name) {
  // An in6_addr is large enough to hold the output of either family.
  in6_addr bytes{};
  return inet_pton(AF_INET, name.c_str(), &bytes) == 1 ||
         inet_pton(AF_INET6, name.c_str(), &bytes) == 1;
}

// Splits "name:port" or "[v6]:port" into the name (brackets dropped) and the port text.
void SplitHost(std::string_view host, std::string_view& name, std::string_view& port) {
  // For example, "[::1]:8080" gives the name "::1" and the port "8080". Without a closing bracket
  // the name comes out empty, and the caller refuses it.
  if (host.starts_with('[')) {
    const size_t close = host.find(']');
    name = host.substr(1, close == std::string_view::npos ? 0 : close - 1);
    port = close == std::string_view::npos || close + 1 >= host.size() ? std::string_view()
                                                                       : host.substr(close + 1);
    if (port.starts_with(':')) port.remove_prefix(1);
    return;
  }
  const size_t colon = host.find(':');
  name = host.substr(0, colon);
  port = colon == std::string_view::npos ? std::string_view() : host.substr(colon + 1);
}

}  // namespace

bool IsReadMethod(std::string_view method) {
  return method == "GET" || method == "HEAD";
}

bool HostNamesServer(std::string_view host, const ServerNames& names) {
  std::string_view name;
  std::string_view portText;
  SplitHost(host, name, portText);
  // An empty name covers both a missing Host header and an unclosed bracket.
  if (name.empty()) return false;
  if (!portText.empty()) {
    unsigned port = 0;
    const auto [end, error] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The port must be all digits and fit the type. "8080x" fails because parsing stops early, and
    // "80" fails against a bound port of 8080.
    if (error != std::errc() || end != portText.data() + portText.size() || port != names.port) {
      return false;
    }
  }
  const bool listenName = names.listen != nullptr && EqualsNoCase(name, names.listen->host);
  return EqualsNoCase(name, kLocalhost) || listenName || IsAddressLiteral(std::string(name)) ||
         (!names.machineName.empty() && EqualsNoCase(name, names.machineName));
}

std::string_view BearerToken(std::string_view authorization) {
  // The prefix alone is refused, so a header of exactly "Bearer " yields no token.
  if (authorization.size() <= kBearer.size() ||
      !EqualsNoCase(authorization.substr(0, kBearer.size()), kBearer)) {
    return {};
  }
  return authorization.substr(kBearer.size());
}

Access DecideAccess(const RequestFacts& request, const ServerNames& names, std::string_view token) {
  if (request.nulInHead) return Access::kNulInRequest;
  if (request.hostHeaders > 1) return Access::kHostRepeated;
  if (!HostNamesServer(request.host, names)) return Access::kWrongHost;
  // A read goes through without a token if it comes from this computer or its path lies outside
  // /api/.
  if (IsReadMethod(request.method) &&
      (request.fromLoopback || !request.path.starts_with(kApiPrefix))) {
    return Access::kAllowed;
  }
  return TokensMatch(BearerToken(request.authorization), token) ? Access::kAllowed
                                                                : Access::kNeedsToken;
}

}  // namespace jetdesk
