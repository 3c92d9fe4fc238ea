/*
 * Keeps the route table and the handler plumbing: Answer wraps a function in a handler holding its
 * own request, and LateAnswer lets another thread store an answer, then wake the waiting
 * connection.
 */
#include "web/WebRouter.h"

#include <nlohmann/json.hpp>

namespace jetdesk {
namespace {

class FunctionHandler final : public RequestHandler {
 public:
  FunctionHandler(std::function<WebResponse(const WebRequest&)> answer, WebRequest request)
      : answer_(std::move(answer)), request_(std::move(request)) {}
  WebResponse Finish() override { return answer_(request_); }

 private:
  std::function<WebResponse(const WebRequest&)> answer_;
  WebRequest request_;
};

}  // namespace

WebResponse ErrorResponse(unsigned status, std::string_view text) {
  nlohmann::json body;
  body["error"] = text;
  return WebResponse{status, kJsonType, body.dump(), {}, {}};
}

void WakeSignal::SetWake(std::function<void()> wake) {
  MutexLock lock(wakeMutex_);
  wake_ = std::move(wake);
}

void WakeSignal::Wake() {
  MutexLock lock(wakeMutex_);
  if (wake_) wake_();
}

void LateAnswer::Give(WebResponse answer) {
  {
    MutexLock lock(mutex_);
    answer_ = std::move(answer);
  }
  // The answer is stored before the wake, so a woken connection that calls Take finds it.
  Wake();
}

std::optional<WebResponse> LateAnswer::Take() {
  MutexLock lock(mutex_);
  std::optional<WebResponse> taken;
  // Swapping leaves answer_ empty, so a second Take gives nothing until another Give.
  taken.swap(answer_);
  return taken;
}

std::optional<WebResponse> RequestHandler::Start() {
  return std::nullopt;
}

std::optional<WebResponse> RequestHandler::TakeBody(std::string_view) {
  return std::nullopt;
}

HandlerMaker Answer(std::function<WebResponse(const WebRequest&)> answer) {
  return [answer = std::move(answer)](const WebRequest& request) {
    return std::make_unique<FunctionHandler>(answer, request);
  };
}

void WebRouter::Add(std::string method, std::string path, HandlerMaker maker,
                    uint64_t maxBodyBytes) {
  // Inserting at the front puts every exact route ahead of every prefix route, whatever the order
  // of calls; a later exact route is tried before an earlier one.
  routes_.insert(routes_.begin(),
                 Route{std::move(method), std::move(path), false, std::move(maker), maxBodyBytes});
}

void WebRouter::AddPrefix(std::string method, std::string prefix, HandlerMaker maker) {
  routes_.push_back(
      Route{std::move(method), std::move(prefix), true, std::move(maker), kSmallBodyBytes});
}

RouteMatch WebRouter::Find(std::string_view method, std::string_view path) const {
  RouteMatch match;
  match.refusal = kHttpNotFound;
  for (const Route& route : routes_) {
    const bool pathFits = route.prefix ? path.starts_with(route.path) : path == route.path;
    if (!pathFits) continue;
    // A fitting path with another method only notes 405 and goes on: POST "/" skips the GET "/"
    // prefix and, with no other route, gets 405 rather than 404.
    if (route.method != method) {
      match.refusal = kHttpMethodNotAllowed;
      continue;
    }
    return RouteMatch{&route.maker, route.maxBodyBytes, kHttpOk};
  }
  return match;
}

}  // namespace jetdesk
