#include "web/WebService.h"

#include <type_traits>

#include "web/HttpLibrary.h"
#include "web/WebApi.h"
#include "web/WebPage.h"
#include "web/WebToken.h"

namespace jetdesk {
namespace {

constexpr uint64_t kBytesPerMb = uint64_t{1} << 20;

// Chains `extra` after what `hook` already calls.
template <typename... Args>
void After(std::function<void(Args...)>& hook,
           std::type_identity_t<std::function<void(Args...)>> extra) {
  hook = [before = std::move(hook), extra = std::move(extra)](Args... args) {
    if (before) before(args...);
    extra(args...);
  };
}

}  // namespace

WebService::WebService(QueueService& service, Clock& clock, const WebServiceSetup& setup)
    : clock_(clock),
      events_(clock, hub_,
              [&service] {
                uint64_t sequence = 0;
                service.queue.Listing(sequence);
                return sequence;
              }()),
      room_(service, setup.journalPath, setup.serviceThread, events_, hub_) {}

std::unique_ptr<WebService> WebService::Start(QueueService& service, Clock& clock,
                                              const WebServiceSetup& setup, std::string& notice) {
  notice.clear();
  const PrintConfig config = service.Settings();
  if (config.LISTEN.empty()) return nullptr;
  const std::optional<ListenAddress> listen = ParseListenAddress(config.LISTEN);
  if (!listen) {
    notice = "web page off: LISTEN=" + config.LISTEN + " is not an address:port";
    return nullptr;
  }
  const std::optional<std::string> token = WebTokenAt(setup.tokenPath);
  if (!token) {
    notice = "web page off: no token at " + setup.tokenPath.string();
    return nullptr;
  }
  std::string notLoaded;
  if (LoadHttpLibrary(notLoaded) == nullptr) {
    notice = "web page off: " + notLoaded;
    return nullptr;
  }
  std::unique_ptr<WebService> web(new WebService(service, clock, setup));
  web->listen_ = *listen;
  const uint64_t maxUploadMb = config.MAXUPLOADMB > 0 ? uint64_t(config.MAXUPLOADMB) : 0;
  AddWebApi(web->router_, web->room_, WebApiSettings{maxUploadMb * kBytesPerMb});
  AddWebPage(web->router_);
  web->server_ = WebServer::Start(*listen, {}, *token, web->router_);
  if (!web->server_) {
    notice = "web page off: cannot listen on " + config.LISTEN +
             " (in use, or not an address of this computer)";
    return nullptr;
  }
  return web;
}

WebService::~WebService() {
  hub_.EndAll();
  server_.reset();
}

std::string WebService::Address() const {
  const bool v6 = listen_.socket.ss_family == AF_INET6;
  const std::string host = v6 ? "[" + listen_.host + "]" : listen_.host;
  return "http://" + host + ":" + std::to_string(server_->Port()) + "/";
}

void WebService::KeepAlive() {
  hub_.KeepAlive(clock_.NowMs());
}

void FeedRoomEvents(QueueService& service, RoomEvents& events) {
  PrintQueue& queue = service.queue;
  After(queue.onRowEvent, [&events](const RowEvent& event) { events.RowChanged(event); });
  After(queue.onJobStarting,
        [&events](const QueueEntry& entry, const FileIdentity&, const JobGeometry& geometry) {
          events.JobStarting(entry.path, geometry.bandCount);
        });
  After(queue.onJobEnded, [&events](const std::string&, bool) { events.JobEnded(); });
  After(service.onProgressChanged, [&events](int32_t percent) { events.ProgressChanged(percent); });
  After(service.onFrameAccepted,
        [&events](const JobTransfer& transfer) { events.FrameAccepted(transfer); });
  After(service.onJobFinished, [&events](const EndedJob& job) { events.JobFinished(job); });
}

}  // namespace jetdesk
