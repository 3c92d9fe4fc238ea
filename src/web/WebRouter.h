#pragma once
// The requests the web page answers and who answers each: a table of method and path,
// and the handler a request gets for itself (so it can keep what its body brings).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Mutex.h"

namespace jetdesk {

// HTTP statuses the server and its handlers answer with.
enum HttpStatus : unsigned {
  kHttpOk = 200,
  kHttpCreated = 201,
  kHttpAccepted = 202,
  kHttpBadRequest = 400,
  kHttpUnauthorized = 401,
  kHttpNotFound = 404,
  kHttpMethodNotAllowed = 405,
  kHttpConflict = 409,
  kHttpTooLarge = 413,
  kHttpUnsupportedType = 415,
  kHttpMisdirected = 421,
  kHttpUnprocessable = 422,
  kHttpServerError = 500,
  kHttpUnavailable = 503,
};

inline constexpr const char* kJsonType = "application/json; charset=utf-8";

// A request as a handler sees it, once the rules let it through.
struct WebRequest {
  std::string method;                        // "GET", "POST", …
  std::string path;                          // the URL's path, without the query
  std::map<std::string, std::string> query;  // the URL's query arguments, decoded
  std::optional<uint64_t> bodyBytes;         // Content-Length, when the client said it, bytes
  bool fromLoopback = false;                 // the client is on this computer
  bool authorized = false;                   // it carried the right token
};

class ResponseStream;
class LateAnswer;

struct WebResponse {
  unsigned status = kHttpOk;            // HTTP status
  std::string contentType = kJsonType;  // Content-Type
  std::string body;                     // the bytes sent
  // The body comes from this stream as it goes, in place of `body` (server-sent events).
  std::shared_ptr<ResponseStream> stream;
  // The whole answer comes later from another thread; the rest of this one is unused.
  std::shared_ptr<LateAnswer> late;
};

// Tells a connection that waits, from any thread, that there is something for it. The
// server waits on many connections at once and never blocks on one of them.
class WakeSignal {
 public:
  // `wake` is called (on any thread) whenever there is something new; empty: nobody waits.
  void SetWake(std::function<void()> wake) EXCLUDES(wakeMutex_);

 protected:
  // Calls the wake function, if any.
  void Wake() EXCLUDES(wakeMutex_);

 private:
  Mutex wakeMutex_;                                    // guards wake_
  std::function<void()> wake_ GUARDED_BY(wakeMutex_);  // who waits
};

// A body sent as it is made. The server reads it whenever it is woken.
class ResponseStream : public WakeSignal {
 public:
  virtual ~ResponseStream() = default;
  // Moves up to `max` ready bytes into `buffer` and returns how many (0: none ready yet);
  // nothing once the stream has ended and all of it was read.
  virtual std::optional<size_t> Read(char* buffer, size_t max) = 0;
};

// An answer made on another thread (a picture drawn, a file copied): the connection waits
// for it without holding up the server.
class LateAnswer final : public WakeSignal {
 public:
  // The answer; any thread, once.
  void Give(WebResponse answer) EXCLUDES(mutex_);
  // The answer once given.
  std::optional<WebResponse> Take() EXCLUDES(mutex_);

 private:
  Mutex mutex_;                                           // guards answer_
  std::optional<WebResponse> answer_ GUARDED_BY(mutex_);  // given, not yet taken
};

// A JSON body {"error": text} with `status`.
WebResponse ErrorResponse(unsigned status, std::string_view text);

// Answers one request; made for it when its headers have arrived.
class RequestHandler {
 public:
  virtual ~RequestHandler() = default;
  // Once, before any of the body: an answer ends the request at once (a refusal the
  // headers already tell); nothing goes on.
  virtual std::optional<WebResponse> Start();
  // The next piece of the body. An answer ends the request at once (the rest of the body
  // is not read); nothing goes on.
  virtual std::optional<WebResponse> TakeBody(std::string_view piece);
  // The answer once the whole body has arrived.
  virtual WebResponse Finish() = 0;
};

using HandlerMaker = std::function<std::unique_ptr<RequestHandler>(const WebRequest&)>;

// A handler for requests without a body, from a function of the request.
HandlerMaker Answer(std::function<WebResponse(const WebRequest&)> answer);

// Largest body of a request whose route names no other, bytes.
inline constexpr uint64_t kSmallBodyBytes = 64 * 1024;

// What a route lookup found.
struct RouteMatch {
  const HandlerMaker* maker = nullptr;  // the handler's maker; null when none
  uint64_t maxBodyBytes = 0;            // largest body the route takes, bytes
  unsigned refusal = kHttpOk;           // 404 (no such path) or 405 (not with that method)
};

class WebRouter {
 public:
  // `method` requests for exactly `path`.
  void Add(std::string method, std::string path, HandlerMaker maker,
           uint64_t maxBodyBytes = kSmallBodyBytes);
  // `method` requests for every path that begins with `prefix` and no exact route takes.
  void AddPrefix(std::string method, std::string prefix, HandlerMaker maker);
  RouteMatch Find(std::string_view method, std::string_view path) const;

 private:
  struct Route {
    std::string method;     // the method taken
    std::string path;       // the whole path, or its beginning
    bool prefix = false;    // `path` is a beginning
    HandlerMaker maker;     // makes the request's handler
    uint64_t maxBodyBytes;  // largest body, bytes
  };
  std::vector<Route> routes_;  // exact routes are tried before prefixes
};

}  // namespace jetdesk
