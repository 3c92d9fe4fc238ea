/*
 * Parses a "host:port" setting into a ListenAddress with a ready-made socket address, and tells
 * whether a peer's address is loopback. The text is split at its last colon so that a bracketed
 * IPv6 host keeps its own colons. A bracketed host is read as IPv6; anything else is read as
 * dotted IPv4, with "localhost" taken as 127.0.0.1. Host names are never looked up.
 */
#include "web/ListenAddress.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace jetdesk {
namespace {

constexpr std::string_view kLocalhost = "localhost";
constexpr const char* kLoopbackV4 = "127.0.0.1";
// The first byte of every IPv4 loopback address.
constexpr uint8_t kLoopbackNet = 127;

// The whole text must be digits within 0 to 65535: "8080" gives 8080, while "65536", "80x", "-1"
// and "" give nothing.
std::optional<uint16_t> ParsePort(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      value > UINT16_MAX) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
  // For "[::1]:8080" the last colon splits off "8080". An unbracketed "::1:8080" leaves host
  // "::1", which fails the IPv4 parse.
  const size_t colon = text.rfind(':');
  if (text.empty() || colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::optional<uint16_t> port = ParsePort(text.substr(colon + 1));
  if (!port) return std::nullopt;
  const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);

  ListenAddress listen;
  listen.host = host == kLocalhost ? kLoopbackV4 : std::string(host);
  listen.port = *port;
  if (bracketed) {
    // `socket` is zero-initialised, so the fields not set here, such as flow info and scope, stay
    // 0.
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&listen.socket);
    if (inet_pton(AF_INET6, listen.host.c_str(), &v6->sin6_addr) != 1) return std::nullopt;
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(listen.port);
    listen.socketBytes = sizeof(sockaddr_in6);
    listen.any = IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr);
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&listen.socket);
    if (inet_pton(AF_INET, listen.host.c_str(), &v4->sin_addr) != 1) return std::nullopt;
    v4->sin_family = AF_INET;
    v4->sin_port = htons(listen.port);
    listen.socketBytes = sizeof(sockaddr_in);
    listen.any = v4->sin_addr.s_addr == htonl(INADDR_ANY);
  }
  return listen;
}

bool IsLoopbackAddress(const sockaddr* address) {
  if (address == nullptr) return false;
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == kLoopbackNet;
  }
  if (address->sa_family == AF_INET6) {
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&v6) ||
           (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == kLoopbackNet);
  }
  // Any other family, a Unix socket for example, is not loopback.
  return false;
}

}  // namespace jetdesk
