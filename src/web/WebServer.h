#pragma once
// The web page's HTTP server: libmicrohttpd (loaded by HttpLibrary) with one internal
// thread that waits on all connections at once (epoll), behind a ConnectionGate that holds
// each new connection until its request head is whole. So idle or slow clients cost a socket
// each and never hold up the others, and every answer closes its connection, so that every
// request passes the gate. Every request passes the access rules (AccessRules) and the
// limits below before its handler sees it; answers carry no cookies and no CORS headers, so
// another web site's page can neither act through a visitor's browser nor read the answers.

#include <cstdint>
#include <memory>
#include <string>

#include "web/AccessRules.h"
#include "web/ListenAddress.h"
#include "web/WebRouter.h"

struct MHD_Connection;

namespace jetdesk {

class ConnectionGate;
class ConnectionWaker;

// What one client, or all of them together, may take of the server. At a limit the oldest
// connection that has not sent its whole request head yet makes room; a new one is refused
// only when every connection has a request in progress.
struct WebServerLimits {
  unsigned connections = 256;                    // open connections at once, all clients (a
                                                 // print room of browsers, each polling and
                                                 // following the events)
  unsigned connectionsPerAddress = 16;           // open connections from one address
  unsigned connectionsPerLoopbackAddress = 128;  // from one address of this computer, which
                                                 // all its programs and browser tabs share;
                                                 // half of all, so the desks keep room
  uint32_t requestHeadTimeoutMs = 5000;          // a connection's request line and headers
                                                 // must be whole this long after it opened, ms
  unsigned idleTimeoutS = 30;                    // a request silent this long (its body, or
                                                 // the reading of its answer) is closed, s
  size_t connectionMemoryBytes = 32 << 10;       // memory of one connection, bytes; the request
                                                 // line and headers must fit in it
};

class WebServer {
 public:
  // Listens on `listen` and answers through `router` (which must outlive the server),
  // changes allowed with `token`. Null when the address cannot be bound (in use, not this
  // computer's), libmicrohttpd cannot be loaded or the server cannot start.
  static std::unique_ptr<WebServer> Start(const ListenAddress& listen,
                                          const WebServerLimits& limits, std::string token,
                                          const WebRouter& router);
  // Stops listening and closes every connection; waits for the server's thread.
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // The port it is bound to (the one chosen when `listen` asked for 0).
  uint16_t Port() const { return names_.port; }

 private:
  struct Daemon;
  struct Wakers;
  WebServer(const ListenAddress& listen, std::string token, const WebRouter& router);
  // Hands the connection `fd`, whose request head is whole, to libmicrohttpd.
  bool TakeConnection(int fd, const sockaddr* client, socklen_t clientBytes);
  // A waker for `connection`, which may wait for a stream or a late answer.
  std::shared_ptr<ConnectionWaker> NewWaker(MHD_Connection* connection);
  // The connection of `waker` is done.
  void ForgetWaker(const std::shared_ptr<ConnectionWaker>& waker);

  ListenAddress listen_;                  // where it listens
  ServerNames names_;                     // what the Host header may name
  std::string token_;                     // the token changes need
  const WebRouter& router_;               // who answers what
  std::unique_ptr<Wakers> wakers_;        // the connections that may wait, to wake when stopping
  std::unique_ptr<ConnectionGate> gate_;  // accepts connections; outlives the daemon, which
                                          // tells it of every connection that closes
  std::unique_ptr<Daemon> daemon_;        // libmicrohttpd's server
  friend struct WebServerCallbacks;       // libmicrohttpd's calls into the server
};

}  // namespace jetdesk
