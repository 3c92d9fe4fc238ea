/*
 * Provides a small blocking HTTP/1.1 client over POSIX sockets for the web tests. HttpConnection
 * connects, optionally from a given source address. All reading goes through ReadMore, which waits
 * up to kServerWaitGuardMs and appends to the `unread_` buffer. Receive, ReceiveUntil and
 * ReceiveAndDrop consume from that buffer, so bytes read past one reply stay there for the next
 * call. RequestText builds a request that asks the server to close, and Fetch sends one such
 * request and reads a single reply.
 */
#include "HttpTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace jetdesk::test {

namespace {

// `text` (an IPv4 or IPv6 literal) with `port` as a socket address; its bytes, 0 when
// `text` is no address.
socklen_t SocketAddress(const std::string& text, uint16_t port, sockaddr_storage& address) {
  address = {};
  if (text.find(':') == std::string::npos) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    return inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1 ? sizeof v4 : 0;
  }
  auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(port);
  return inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1 ? sizeof v6 : 0;
}

}  // namespace

HttpConnection::HttpConnection(const std::string& address, uint16_t port,
                               const std::string& source) {
  sockaddr_storage server{};
  sockaddr_storage from{};
  const socklen_t serverBytes = SocketAddress(address, port, server);
  // Port 0 lets the system choose the source port.
  const socklen_t fromBytes = source.empty() ? 0 : SocketAddress(source, 0, from);
  // A bad server or source address leaves the object without a socket.
  if (serverBytes == 0 || (!source.empty() && fromBytes == 0)) return;
  fd_ = ::socket(server.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  // Binding must precede connect so that the connection leaves from `source`. On failure fd_ is
  // reset to -1 so the destructor does not close it again.
  if ((fromBytes != 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&from), fromBytes) != 0) ||
      ::connect(fd_, reinterpret_cast<sockaddr*>(&server), serverBytes) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

HttpConnection::~HttpConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool HttpConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error rather than SIGPIPE. EINTR
    // retries, and partial sends loop over the rest.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

bool HttpConnection::ReadMore() {
  pollfd ready{fd_, POLLIN, 0};
  // A timeout, an error, and the peer closing all return false, so callers treat them alike.
  if (::poll(&ready, 1, kServerWaitGuardMs) != 1) return false;
  char buffer[16384];
  const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
  if (got <= 0) return false;
  unread_.append(buffer, static_cast<size_t>(got));
  return true;
}

HttpReply HttpConnection::Receive() {
  HttpReply reply;
  size_t end = std::string::npos;
  while ((end = unread_.find("\r\n\r\n")) == std::string::npos) {
    if (!ReadMore()) return reply;
  }
  // The headers keep the last header's CRLF, and the blank line is dropped from the buffer.
  reply.headers = unread_.substr(0, end + 2);
  unread_.erase(0, end + 4);
  // The status is read after the first space: "HTTP/1.1 200 OK" gives 200.
  reply.status = static_cast<unsigned>(std::atoi(reply.headers.c_str() + reply.headers.find(' ')));
  const size_t length = reply.headers.find("Content-Length: ");
  // Without a Content-Length header in exactly this spelling, the body is everything until the
  // server closes or the wait runs out.
  if (length == std::string::npos) {
    while (ReadMore()) {
    }
    reply.body = std::move(unread_);
    unread_.clear();
    return reply;
  }
  // Adding 16 skips "Content-Length: ", so "Content-Length: 42" gives 42. If reading stops early,
  // the body is shorter, and bytes past it stay buffered.
  const size_t bytes = std::strtoul(reply.headers.c_str() + length + 16, nullptr, 10);
  while (unread_.size() < bytes && ReadMore()) {
  }
  reply.body = unread_.substr(0, bytes);
  unread_.erase(0, reply.body.size());
  return reply;
}

// Returns the offset just past `text`, searching from `from`, without consuming anything.
size_t HttpConnection::ReceiveUntil(std::string_view text, size_t from) {
  while (true) {
    const size_t found = unread_.find(text, from);
    if (found != std::string::npos) return found + text.size();
    if (!ReadMore()) return std::string::npos;
  }
}

bool HttpConnection::AnswerWaiting() {
  pollfd ready{fd_, POLLIN, 0};
  // Buffered bytes count as a waiting answer, and the zero-timeout poll never blocks.
  return !unread_.empty() || ::poll(&ready, 1, 0) == 1;
}

bool HttpConnection::ReceiveAndDrop(std::string_view text) {
  const size_t end = ReceiveUntil(text);
  if (end == std::string::npos) return false;
  // Drops everything up to and including `text`.
  unread_.erase(0, end);
  return true;
}

bool HttpConnection::ClosedByServer(int waitMs) {
  pollfd ready{fd_, POLLIN, 0};
  if (::poll(&ready, 1, waitMs) != 1) return false;
  char byte = 0;
  return ::recv(fd_, &byte, 1, 0) <= 0;
}

std::string RequestText(std::string_view method, std::string_view target, std::string_view host,
                        std::string_view headers, std::string_view body) {
  std::string text = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: ";
  text += host;
  text += "\r\nConnection: close\r\n";
  text += headers;
  // POST and PUT always carry a length, "Content-Length: 0" when empty. Each header in `headers`
  // must end with its own CRLF, as it is appended as is.
  if (!body.empty() || method == "POST" || method == "PUT") {
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  text += "\r\n";
  text += body;
  return text;
}

HttpReply Fetch(uint16_t port, const std::string& request, const std::string& address) {
  HttpConnection connection(address, port);
  // A failed connect or send gives a default HttpReply.
  if (!connection.Connected() || !connection.Send(request)) return {};
  return connection.Receive();
}

}  // namespace jetdesk::test
