#pragma once
// A small HTTP client on plain sockets for the web server's tests: raw requests, so a test
// can send what no well-behaved client would (a foreign Host, half a request, a huge header).

#include <cstdint>
#include <string>
#include <string_view>

namespace jetdesk::test {

// Longest a test waits for the server before it counts as stuck, ms. Only a guard: every
// wait ends as soon as the server answers or closes.
inline constexpr int kServerWaitGuardMs = 10000;

struct HttpReply {
  unsigned status = 0;  // 0: the connection closed without an answer
  std::string headers;  // the status line and headers, as received
  std::string body;     // the body
};

// A connection to `address` (an IPv4 or IPv6 literal) port `port`, from `source` (the same,
// any port) when given: a loopback address other than 127.0.0.1 stands in for another
// client; closes when destroyed.
class HttpConnection {
 public:
  HttpConnection(const std::string& address, uint16_t port, const std::string& source = {});
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // Sends `bytes`; false when the connection no longer takes them.
  bool Send(std::string_view bytes);
  // Reads one answer (the headers, then Content-Length bytes of body, or up to the close).
  HttpReply Receive();
  // Whether bytes of an answer (or the close) have arrived already; does not wait.
  bool AnswerWaiting();
  // Whether the server closes the connection (without answering) within `waitMs`.
  bool ClosedByServer(int waitMs = kServerWaitGuardMs);
  // Reads until the bytes received hold `text` after `from`; the offset just past it, or
  // npos when the connection closed first or the guard time passed.
  size_t ReceiveUntil(std::string_view text, size_t from = 0);
  // Reads until `text` has arrived and drops everything received up to its end (an interim
  // answer such as "100 Continue"); false when the connection closed first or the guard
  // time passed.
  bool ReceiveAndDrop(std::string_view text);
  // Everything received so far and not taken by Receive.
  const std::string& Received() const { return unread_; }

 private:
  int fd_ = -1;         // the socket
  std::string unread_;  // received and not yet taken
  // Reads more; false on close, error or the guard time.
  bool ReadMore();
};

// A whole request with Connection: close, the Host header `host`, `headers` (each ending
// in "\r\n") and `body` (with its Content-Length).
std::string RequestText(std::string_view method, std::string_view target, std::string_view host,
                        std::string_view headers = {}, std::string_view body = {});

// Sends `request` on a new connection to `address`:`port` and reads the answer.
HttpReply Fetch(uint16_t port, const std::string& request,
                const std::string& address = "127.0.0.1");

}  // namespace jetdesk::test
