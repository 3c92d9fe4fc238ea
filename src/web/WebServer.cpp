#include "web/WebServer.h"

#include <strings.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <set>

#include "platform/Mutex.h"
#include "web/ConnectionGate.h"
#include "web/HttpLibrary.h"
#include "web/WebToken.h"

namespace jetdesk {
namespace {

// Longest host name the system gives, bytes.
constexpr size_t kHostNameBytes = 256;
// Connections libmicrohttpd may hold beyond the server's limit: the gate counts a connection
// as gone a moment before the library does. The library never reaches its own limit, at
// which its loop stops serving even the connections it has.
constexpr unsigned kLibraryHeadroom = 16;

std::string MachineName() {
  std::array<char, kHostNameBytes + 1> name{};
  if (::gethostname(name.data(), kHostNameBytes) != 0) return {};
  return name.data();
}

// libmicrohttpd's calls: Start has loaded the library before any of them is made.
const HttpCalls& Http() {
  return LoadedHttpLibrary();
}

// The value of request header `name`; empty when missing.
std::string_view Header(MHD_Connection* connection, const char* name) {
  const char* value = Http().lookupConnectionValue(connection, MHD_HEADER_KIND, name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// The socket of `connection`; -1 when libmicrohttpd does not say.
int SocketOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      Http().getConnectionInfo(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  return info == nullptr ? -1 : info->connect_fd;
}

MHD_Result CountHost(void* cls, MHD_ValueKind, const char* key, const char*) {
  if (::strcasecmp(key, MHD_HTTP_HEADER_HOST) == 0) ++*static_cast<unsigned*>(cls);
  return MHD_YES;
}

// How many Host headers the request of `connection` has.
unsigned HostHeaders(MHD_Connection* connection) {
  unsigned hosts = 0;
  Http().getConnectionValues(connection, MHD_HEADER_KIND, CountHost, &hosts);
  return hosts;
}

MHD_Result CollectArgument(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto& query = *static_cast<std::map<std::string, std::string>*>(cls);
  query[key] = value == nullptr ? "" : value;
  return MHD_YES;
}

std::optional<uint64_t> DeclaredBodyBytes(MHD_Connection* connection) {
  const std::string_view text = Header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
  uint64_t bytes = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return bytes;
}

// Bytes a streamed body is read in at a time.
constexpr size_t kStreamBlockBytes = 4096;

void AddHeaders(MHD_Response* response, const WebResponse& answer) {
  // The next request comes on a new connection and so passes the gate, which only sees a
  // connection's first request.
  Http().addResponseHeader(response, MHD_HTTP_HEADER_CONNECTION, "close");
  Http().addResponseHeader(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
  Http().addResponseHeader(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  Http().addResponseHeader(response, "X-Content-Type-Options", "nosniff");
  Http().addResponseHeader(response, "Referrer-Policy", "no-referrer");
  // The page runs only its own files and is never framed by another site.
  Http().addResponseHeader(response, "Content-Security-Policy",
                           "default-src 'self'; frame-ancestors 'none'");
  if (answer.status == kHttpUnauthorized) {
    Http().addResponseHeader(response, MHD_HTTP_HEADER_WWW_AUTHENTICATE, "Bearer");
  }
}

// Queues `response` for `answer` on `connection` and lets go of it; MHD_NO (the connection
// is closed) when libmicrohttpd would not take it.
MHD_Result Queue(MHD_Connection* connection, const WebResponse& answer, MHD_Response* response) {
  if (response == nullptr) return MHD_NO;
  AddHeaders(response, answer);
  const MHD_Result queued = Http().queueResponse(connection, answer.status, response);
  Http().destroyResponse(response);
  return queued;
}

// Queues `answer`, whose body is whole, on `connection`.
MHD_Result Send(MHD_Connection* connection, const WebResponse& answer) {
  return Queue(
      connection, answer,
      Http().createResponseFromBuffer(answer.body.size(), const_cast<char*>(answer.body.data()),
                                      MHD_RESPMEM_MUST_COPY));
}

}  // namespace

// A connection that waits for a stream's next bytes or a late answer: taken out of the
// server's loop while there is nothing for it, put back when it is woken. Any thread may
// wake it; only the server's thread, inside a callback, suspends it. While it is out of the
// loop nobody reads its socket, so the gate watches it for the client hanging up.
class ConnectionWaker : public std::enable_shared_from_this<ConnectionWaker> {
 public:
  ConnectionWaker(MHD_Connection* connection, ConnectionGate& gate)
      : connection_(connection), gate_(gate) {}

  // Suspends the connection, unless it was woken since it last looked or it has ended.
  void SuspendUnlessWoken() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    if (woken_ || EndedLocked()) {
      woken_ = false;
      return;
    }
    suspended_ = true;
    Http().suspendConnection(connection_);
    hangUpWatch_ = gate_.WatchHangUp(SocketOf(connection_), [weak = weak_from_this()] {
      if (const auto alive = weak.lock()) alive->HangUp();
    });
  }
  void Wake() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    if (!ResumeLocked()) woken_ = true;
  }
  // The server stops: the connection is resumed for good, so that it can be closed.
  void Stop() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    stopping_ = true;
    ResumeLocked();
  }
  // The client hung up while the connection waited: it is resumed, to be closed.
  void HangUp() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    hungUp_ = true;
    ResumeLocked();
  }
  // Whether the connection is to be closed rather than answered: the server stops or the
  // client has hung up.
  bool Ended() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return EndedLocked();
  }

 private:
  bool EndedLocked() REQUIRES(mutex_) { return stopping_ || hungUp_; }
  // Puts a suspended connection back into the server's loop; false when it was not
  // suspended.
  bool ResumeLocked() REQUIRES(mutex_) {
    if (!suspended_) return false;
    suspended_ = false;
    // Before the loop may close the socket.
    gate_.Unwatch(hangUpWatch_);
    hangUpWatch_ = 0;
    Http().resumeConnection(connection_);
    return true;
  }

  Mutex mutex_;                                  // guards the fields below and the suspension
  MHD_Connection* const connection_;             // lives while the waker is registered
  ConnectionGate& gate_;                         // watches the socket while suspended
  bool suspended_ GUARDED_BY(mutex_) = false;    // out of the server's loop
  bool woken_ GUARDED_BY(mutex_) = false;        // woken while not suspended
  bool stopping_ GUARDED_BY(mutex_) = false;     // the server stops
  bool hungUp_ GUARDED_BY(mutex_) = false;       // the client hung up
  uint64_t hangUpWatch_ GUARDED_BY(mutex_) = 0;  // the gate's watch while suspended
};

namespace {

// One request in progress, from its headers to its answer.
struct Exchange {
  std::unique_ptr<RequestHandler> handler;  // answers it
  uint64_t maxBodyBytes = 0;                // largest body its route takes, bytes
  uint64_t receivedBytes = 0;               // body received so far, bytes
  bool answered = false;                    // an answer is queued; the rest is ignored
  std::shared_ptr<LateAnswer> late;         // the answer it waits for, when it comes later
  std::shared_ptr<ConnectionWaker> waker;   // wakes it for a late answer or a stream
};

// A streamed body on its way: what libmicrohttpd's reader calls are given.
struct StreamReading {
  std::shared_ptr<ResponseStream> stream;  // the body
  std::shared_ptr<ConnectionWaker> waker;  // the connection it goes to
};

// The wake function of `waker` for a stream or a late answer; it may outlive the waker.
std::function<void()> WakeFunction(const std::shared_ptr<ConnectionWaker>& waker) {
  return [weak = std::weak_ptr<ConnectionWaker>(waker)] {
    if (const auto alive = weak.lock()) alive->Wake();
  };
}

}  // namespace

struct WebServer::Wakers {
  Mutex mutex;                                                         // guards both below
  std::set<std::shared_ptr<ConnectionWaker>> alive GUARDED_BY(mutex);  // of the connections
                                                                       // that may wait
  bool stopping GUARDED_BY(mutex) = false;                             // the server stops
};

struct WebServer::Daemon {
  MHD_Daemon* daemon = nullptr;
  ~Daemon() {
    if (daemon != nullptr) Http().stopDaemon(daemon);
  }
};

// libmicrohttpd's calls, all on the server's one thread.
struct WebServerCallbacks {
  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url,
                              const char* method, const char*, const char* uploadData,
                              size_t* uploadBytes, void** exchangeSlot) {
    auto& server = *static_cast<WebServer*>(cls);
    auto* exchange = static_cast<Exchange*>(*exchangeSlot);
    if (exchange == nullptr) return BeginExchange(server, connection, url, method, exchangeSlot);
    if (*uploadBytes > 0) {
      const std::string_view piece(uploadData, *uploadBytes);
      *uploadBytes = 0;
      if (exchange->answered) return MHD_YES;
      exchange->receivedBytes += piece.size();
      std::optional<WebResponse> early;
      if (exchange->receivedBytes > exchange->maxBodyBytes) {
        early = ErrorResponse(kHttpTooLarge, "request body too large");
      } else {
        early = exchange->handler->TakeBody(piece);
      }
      if (!early) return MHD_YES;
      exchange->answered = true;
      // While the body arrives an answer may not be taken: then the connection is closed.
      return Send(connection, *early);
    }
    if (exchange->late) return SendLate(connection, *exchange);
    if (exchange->answered) return MHD_YES;
    exchange->answered = true;
    WebResponse answer = exchange->handler->Finish();
    if (answer.late) {
      exchange->late = std::move(answer.late);
      exchange->waker = server.NewWaker(connection);
      exchange->late->SetWake(WakeFunction(exchange->waker));
      return SendLate(connection, *exchange);
    }
    if (answer.stream) {
      exchange->waker = server.NewWaker(connection);
      return SendStream(connection, answer, exchange->waker);
    }
    return Send(connection, answer);
  }

  // The late answer when it has come; else the connection waits for it, suspended.
  static MHD_Result SendLate(MHD_Connection* connection, Exchange& exchange) {
    if (exchange.waker->Ended()) return MHD_NO;
    if (std::optional<WebResponse> answer = exchange.late->Take()) {
      exchange.late->SetWake(nullptr);
      exchange.late.reset();
      return Send(connection, *answer);
    }
    exchange.waker->SuspendUnlessWoken();
    return MHD_YES;
  }

  static MHD_Result SendStream(MHD_Connection* connection, const WebResponse& answer,
                               const std::shared_ptr<ConnectionWaker>& waker) {
    answer.stream->SetWake(WakeFunction(waker));
    auto* reading = new StreamReading{answer.stream, waker};
    MHD_Response* response = Http().createResponseFromCallback(MHD_SIZE_UNKNOWN, kStreamBlockBytes,
                                                               &ReadStream, reading, &EndStream);
    if (response == nullptr) EndStream(reading);
    return Queue(connection, answer, response);
  }

  static ssize_t ReadStream(void* cls, uint64_t, char* buffer, size_t max) {
    auto& reading = *static_cast<StreamReading*>(cls);
    if (reading.waker->Ended()) return MHD_CONTENT_READER_END_WITH_ERROR;
    const std::optional<size_t> bytes = reading.stream->Read(buffer, max);
    if (!bytes) return MHD_CONTENT_READER_END_OF_STREAM;
    // Nothing ready: out of the loop until the stream has more, never polled.
    if (*bytes == 0) reading.waker->SuspendUnlessWoken();
    return static_cast<ssize_t>(*bytes);
  }

  static void EndStream(void* cls) {
    auto* reading = static_cast<StreamReading*>(cls);
    reading->stream->SetWake(nullptr);
    delete reading;
  }

  // A request's headers have arrived: the rules, the route and the declared body size decide
  // whether it goes on to its handler.
  static MHD_Result BeginExchange(WebServer& server, MHD_Connection* connection, const char* url,
                                  const char* method, void** exchangeSlot) {
    const MHD_ConnectionInfo* client =
        Http().getConnectionInfo(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    RequestFacts facts;
    facts.method = method;
    facts.path = url;
    facts.fromLoopback = client != nullptr && IsLoopbackAddress(client->client_addr);
    facts.nulInHead = server.gate_->FaultOf(SocketOf(connection)) != HeadFault::kNone;
    facts.hostHeaders = HostHeaders(connection);
    facts.host = Header(connection, MHD_HTTP_HEADER_HOST);
    facts.authorization = Header(connection, MHD_HTTP_HEADER_AUTHORIZATION);
    switch (DecideAccess(facts, server.names_, server.token_)) {
      case Access::kNulInRequest:
        return Send(connection, ErrorResponse(kHttpBadRequest, "a NUL byte in the request"));
      case Access::kHostRepeated:
        return Send(connection, ErrorResponse(kHttpBadRequest, "more than one Host header"));
      case Access::kWrongHost:
        return Send(connection, ErrorResponse(kHttpMisdirected, "Host names another server"));
      case Access::kNeedsToken:
        return Send(connection, ErrorResponse(kHttpUnauthorized, "token needed"));
      case Access::kAllowed:
        break;
    }
    WebRequest request;
    request.method = method;
    request.path = url;
    request.fromLoopback = facts.fromLoopback;
    request.authorized = TokensMatch(BearerToken(facts.authorization), server.token_);
    request.bodyBytes = DeclaredBodyBytes(connection);
    Http().getConnectionValues(connection, MHD_GET_ARGUMENT_KIND, CollectArgument, &request.query);
    const RouteMatch route = server.router_.Find(request.method, request.path);
    if (route.maker == nullptr) {
      return Send(connection, ErrorResponse(route.refusal, "no such resource"));
    }
    if (request.bodyBytes && *request.bodyBytes > route.maxBodyBytes) {
      return Send(connection, ErrorResponse(kHttpTooLarge, "request body too large"));
    }
    auto exchange = std::make_unique<Exchange>();
    exchange->maxBodyBytes = route.maxBodyBytes;
    exchange->handler = (*route.maker)(request);
    if (const std::optional<WebResponse> refusal = exchange->handler->Start()) {
      return Send(connection, *refusal);
    }
    *exchangeSlot = exchange.release();
    return MHD_YES;
  }

  static void OnCompleted(void* cls, MHD_Connection*, void** exchangeSlot,
                          MHD_RequestTerminationCode) {
    auto* exchange = static_cast<Exchange*>(*exchangeSlot);
    *exchangeSlot = nullptr;
    if (exchange == nullptr) return;
    if (exchange->late) exchange->late->SetWake(nullptr);
    if (exchange->waker) static_cast<WebServer*>(cls)->ForgetWaker(exchange->waker);
    delete exchange;
  }

  // A connection closes: called before its socket is.
  static void OnConnection(void* cls, MHD_Connection* connection, void**,
                           MHD_ConnectionNotificationCode code) {
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
      static_cast<WebServer*>(cls)->gate_->Closed(SocketOf(connection));
    }
  }
};

WebServer::WebServer(const ListenAddress& listen, std::string token, const WebRouter& router)
    : listen_(listen),
      token_(std::move(token)),
      router_(router),
      wakers_(std::make_unique<Wakers>()),
      daemon_(std::make_unique<Daemon>()) {
  names_.listen = &listen_;
  names_.port = listen_.port;
  names_.machineName = MachineName();
}

WebServer::~WebServer() {
  // libmicrohttpd closes only connections in its loop: every waiting one is put back first.
  {
    MutexLock lock(wakers_->mutex);
    wakers_->stopping = true;
    // A connection that would wait from now on finds the server stopping instead.
    for (const auto& waker : wakers_->alive) waker->Stop();
  }
  if (gate_) gate_->Stop();
  daemon_.reset();
}

std::shared_ptr<ConnectionWaker> WebServer::NewWaker(MHD_Connection* connection) {
  auto waker = std::make_shared<ConnectionWaker>(connection, *gate_);
  MutexLock lock(wakers_->mutex);
  if (wakers_->stopping) waker->Stop();
  wakers_->alive.insert(waker);
  return waker;
}

void WebServer::ForgetWaker(const std::shared_ptr<ConnectionWaker>& waker) {
  MutexLock lock(wakers_->mutex);
  wakers_->alive.erase(waker);
}

bool WebServer::TakeConnection(int fd, const sockaddr* client, socklen_t clientBytes) {
  return Http().addConnection(daemon_->daemon, fd, client, clientBytes) == MHD_YES;
}

std::unique_ptr<WebServer> WebServer::Start(const ListenAddress& listen,
                                            const WebServerLimits& limits, std::string token,
                                            const WebRouter& router) {
  std::string notLoaded;
  if (LoadHttpLibrary(notLoaded) == nullptr) return nullptr;
  std::unique_ptr<WebServer> server(new WebServer(listen, std::move(token), router));
  // The gate accepts the connections and hands them over. Streams and late answers wait
  // suspended, out of the loop, until they are woken.
  const unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME |
                         MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC;
  server->daemon_->daemon = Http().startDaemon(
      flags, 0, nullptr, nullptr, &WebServerCallbacks::OnRequest, server.get(),
      MHD_OPTION_CONNECTION_LIMIT, limits.connections + kLibraryHeadroom,
      MHD_OPTION_CONNECTION_TIMEOUT, limits.idleTimeoutS, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
      limits.connectionMemoryBytes, MHD_OPTION_NOTIFY_COMPLETED, &WebServerCallbacks::OnCompleted,
      static_cast<void*>(server.get()), MHD_OPTION_NOTIFY_CONNECTION,
      &WebServerCallbacks::OnConnection, static_cast<void*>(server.get()), MHD_OPTION_END);
  if (server->daemon_->daemon == nullptr) return nullptr;
  GateLimits gateLimits;
  gateLimits.connections = limits.connections;
  gateLimits.perAddress = limits.connectionsPerAddress;
  gateLimits.perLoopbackAddress = limits.connectionsPerLoopbackAddress;
  gateLimits.headTimeoutMs = limits.requestHeadTimeoutMs;
  gateLimits.headBytes = limits.connectionMemoryBytes;
  server->gate_ = ConnectionGate::Open(server->listen_, gateLimits);
  if (!server->gate_) return nullptr;
  // Known before the first request, which is checked against it.
  server->names_.port = server->gate_->Port();
  WebServer* const taker = server.get();
  server->gate_->Start([taker](int fd, const sockaddr* client, socklen_t clientBytes) {
    return taker->TakeConnection(fd, client, clientBytes);
  });
  return server;
}

}  // namespace jetdesk
