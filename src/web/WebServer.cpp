#include "web/WebServer.h"

#include <microhttpd.h>
#include <unistd.h>

#include <array>
#include <charconv>

namespace jetdesk {
namespace {

// Longest host name the system gives, bytes.
constexpr size_t kHostNameBytes = 256;

std::string MachineName() {
  std::array<char, kHostNameBytes + 1> name{};
  if (::gethostname(name.data(), kHostNameBytes) != 0) return {};
  return name.data();
}

// The value of request header `name`; empty when missing.
std::string_view Header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value == nullptr ? std::string_view() : std::string_view(value);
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

// Queues `answer` on `connection`; MHD_NO (the connection is closed) when libmicrohttpd
// would not take it.
MHD_Result Send(MHD_Connection* connection, const WebResponse& answer) {
  MHD_Response* response = MHD_create_response_from_buffer(
      answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
  // The page runs only its own files and is never framed by another site.
  MHD_add_response_header(response, "Content-Security-Policy",
                          "default-src 'self'; frame-ancestors 'none'");
  if (answer.status == kHttpUnauthorized) {
    MHD_add_response_header(response, MHD_HTTP_HEADER_WWW_AUTHENTICATE, "Bearer");
  }
  const MHD_Result queued = MHD_queue_response(connection, answer.status, response);
  MHD_destroy_response(response);
  return queued;
}

// One request in progress, from its headers to its answer.
struct Exchange {
  std::unique_ptr<RequestHandler> handler;  // answers it
  uint64_t maxBodyBytes = 0;                // largest body its route takes, bytes
  uint64_t receivedBytes = 0;               // body received so far, bytes
  bool answered = false;                    // an answer is queued; the rest is ignored
};

}  // namespace

struct WebServer::Daemon {
  MHD_Daemon* daemon = nullptr;
  ~Daemon() {
    if (daemon != nullptr) MHD_stop_daemon(daemon);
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
    if (exchange->answered) return MHD_YES;
    exchange->answered = true;
    return Send(connection, exchange->handler->Finish());
  }

  // A request's headers have arrived: the rules, the route and the declared body size decide
  // whether it goes on to its handler.
  static MHD_Result BeginExchange(WebServer& server, MHD_Connection* connection, const char* url,
                                  const char* method, void** exchangeSlot) {
    const MHD_ConnectionInfo* client =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    RequestFacts facts;
    facts.method = method;
    facts.fromLoopback = client != nullptr && IsLoopbackAddress(client->client_addr);
    facts.host = Header(connection, MHD_HTTP_HEADER_HOST);
    facts.authorization = Header(connection, MHD_HTTP_HEADER_AUTHORIZATION);
    switch (DecideAccess(facts, server.names_, server.token_)) {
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
    request.bodyBytes = DeclaredBodyBytes(connection);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, CollectArgument, &request.query);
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

  static void OnCompleted(void*, MHD_Connection*, void** exchangeSlot, MHD_RequestTerminationCode) {
    delete static_cast<Exchange*>(*exchangeSlot);
    *exchangeSlot = nullptr;
  }
};

WebServer::WebServer(const ListenAddress& listen, std::string token, const WebRouter& router)
    : listen_(listen),
      token_(std::move(token)),
      router_(router),
      daemon_(std::make_unique<Daemon>()) {
  names_.listen = &listen_;
  names_.port = listen_.port;
  names_.machineName = MachineName();
}

WebServer::~WebServer() = default;

std::unique_ptr<WebServer> WebServer::Start(const ListenAddress& listen,
                                            const WebServerLimits& limits, std::string token,
                                            const WebRouter& router) {
  std::unique_ptr<WebServer> server(new WebServer(listen, std::move(token), router));
  unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD;
  if (listen.socket.ss_family == AF_INET6) flags |= MHD_USE_IPv6;
  server->daemon_->daemon = MHD_start_daemon(
      flags, listen.port, nullptr, nullptr, &WebServerCallbacks::OnRequest, server.get(),
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<const sockaddr*>(&server->listen_.socket),
      MHD_OPTION_CONNECTION_LIMIT, limits.connections, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
      limits.connectionsPerAddress, MHD_OPTION_CONNECTION_TIMEOUT, limits.idleTimeoutS,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits.connectionMemoryBytes, MHD_OPTION_NOTIFY_COMPLETED,
      &WebServerCallbacks::OnCompleted, static_cast<void*>(nullptr), MHD_OPTION_END);
  if (server->daemon_->daemon == nullptr) return nullptr;
  const MHD_DaemonInfo* bound =
      MHD_get_daemon_info(server->daemon_->daemon, MHD_DAEMON_INFO_BIND_PORT);
  if (bound != nullptr && bound->port != 0) server->names_.port = bound->port;
  return server;
}

}  // namespace jetdesk
