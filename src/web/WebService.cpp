/*
 * Builds and tears down the web page of a running queue service. Start checks the settings in
 * order (LISTEN, its address, the token, the HTTP library) before building anything. The
 * constructor follows the queue's listing with the events and registers them as the service's
 * observer. Start then adds the API and page routes and starts the server on the router. The
 * destructor undoes this in reverse order.
 */
#include "web/WebService.h"

#include "web/HttpLibrary.h"
#include "web/WebApi.h"
#include "web/WebPage.h"
#include "web/WebToken.h"

namespace jetdesk {
namespace {

// MAXUPLOADMB counts units of 1 << 20 bytes, so a setting of 5 allows 5242880 bytes.
constexpr uint64_t kBytesPerMb = uint64_t{1} << 20;

}  // namespace

// Members are built in declaration order, so hub_ exists before events_ takes it, and events_
// exists before room_ takes it.
WebService::WebService(QueueService& service, Clock& clock, const WebServiceSetup& setup)
    : service_(service),
      clock_(clock),
      events_(clock, hub_, service.queue.Listing()),
      room_(service, setup.journalPath, events_) {
  // On the service's thread: no row changes between the listing above and this.
  service.AddObserver(events_);
}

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
  // A zero or negative setting gives 0 rather than a negative value cast to a huge unsigned one.
  const uint64_t maxUploadMb = config.MAXUPLOADMB > 0 ? uint64_t(config.MAXUPLOADMB) : 0;
  AddWebApi(web->router_, web->room_, WebApiSettings{maxUploadMb * kBytesPerMb});
  AddWebPage(web->router_);
  // {} takes the default WebServerLimits. router_ is declared before server_, so it outlives the
  // server as Start requires.
  web->server_ = WebServer::Start(*listen, {}, *token, web->router_);
  if (!web->server_) {
    notice = "web page off: cannot listen on " + config.LISTEN +
             " (in use, or not an address of this computer)";
    // Dropping `web` runs the destructor, which removes the observer the constructor added.
    return nullptr;
  }
  return web;
}

WebService::~WebService() {
  hub_.EndAll();
  // The observer is removed only after the server and its thread are gone, so events_ follows the
  // service for as long as a request can reach it.
  server_.reset();
  service_.RemoveObserver(events_);
}

std::string WebService::Address() const {
  const bool v6 = listen_.socket.ss_family == AF_INET6;
  const std::string host = v6 ? "[" + listen_.host + "]" : listen_.host;
  return "http://" + host + ":" + std::to_string(server_->Port()) + "/";
}

void WebService::KeepAlive() {
  // The hub is given the current time and decides whether a keep-alive is due.
  hub_.KeepAlive(clock_.NowMs());
}

}  // namespace jetdesk
