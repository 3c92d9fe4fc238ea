#pragma once
// The web page's HTTP server: libmicrohttpd (loaded by HttpLibrary) with one internal
// thread that waits on all connections at once (epoll), so idle or slow clients cost a
// socket each and never hold up the others. Every request passes the access rules (AccessRules) and
// the limits below before its handler sees it; answers carry no cookies and no CORS headers, so
// another web site's page can neither act through a visitor's browser nor read the answers.

#include <cstdint>
#include <memory>

struct MHD_Connection;
#include <string>

#include "web/AccessRules.h"
#include "web/ListenAddress.h"
#include "web/WebRouter.h"

namespace jetdesk {

class ConnectionWaker;

// What one client, or all of them together, may take of the server.
struct WebServerLimits {
  unsigned connections = 256;               // open connections at once, all clients (a print
                                            // room of browsers, each polling and following
                                            // the events)
  unsigned connectionsPerAddress = 16;      // open connections from one address
  unsigned idleTimeoutS = 30;               // a connection silent this long is closed, s
  size_t connectionMemoryBytes = 32 << 10;  // memory of one connection, bytes; the request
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
  // A waker for `connection`, which may wait for a stream or a late answer.
  std::shared_ptr<ConnectionWaker> NewWaker(MHD_Connection* connection);
  // The connection of `waker` is done.
  void ForgetWaker(const std::shared_ptr<ConnectionWaker>& waker);

  ListenAddress listen_;             // where it listens
  ServerNames names_;                // what the Host header may name
  std::string token_;                // the token changes need
  const WebRouter& router_;          // who answers what
  std::unique_ptr<Wakers> wakers_;   // the connections that may wait, to wake when stopping
  std::unique_ptr<Daemon> daemon_;   // libmicrohttpd's server
  friend struct WebServerCallbacks;  // libmicrohttpd's calls into the server
};

}  // namespace jetdesk
