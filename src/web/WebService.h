#pragma once
// The web page of a running print service, as its owner (`jetdesk-cli serve`, the window)
// starts it from the [WEB] settings: the token, the room over the service, the events
// that follow the service, the API and the page, and the server on LISTEN. Commands run
// on the service's thread through its inbox, which the owner empties (RunDueTimers).

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "queue/QueueService.h"
#include "web/EventHub.h"
#include "web/QueueServiceRoom.h"
#include "web/RoomEvents.h"
#include "web/WebRouter.h"
#include "web/WebServer.h"

namespace jetdesk {

struct WebServiceSetup {
  std::filesystem::path journalPath;  // the job journal; empty: none
  std::filesystem::path tokenPath;    // the token's file (made when there is none)
};

class WebService {
 public:
  // Listens on the service's LISTEN with its MAXUPLOADMB; the caller's thread must be the
  // service's. Null with `notice` empty when LISTEN is empty (no web page); null with
  // `notice` saying why when the address is unusable or taken, or the token cannot be had:
  // the service goes on without a web page.
  static std::unique_ptr<WebService> Start(QueueService& service, Clock& clock,
                                           const WebServiceSetup& setup, std::string& notice);
  // Ends every event stream and stops the server (waiting for its thread).
  ~WebService();
  WebService(const WebService&) = delete;
  WebService& operator=(const WebService&) = delete;

  // "http://HOST:PORT/" with the port bound.
  std::string Address() const;
  // Sends the event streams' keep-alive when it is due; the owner calls it every few
  // seconds at least, on any thread.
  void KeepAlive();
  // Event-stream clients followed now.
  size_t EventClients() { return hub_.Clients(); }

 private:
  WebService(QueueService& service, Clock& clock, const WebServiceSetup& setup);

  QueueService& service_;              // followed until the web page goes
  Clock& clock_;                       // times jobs and the keep-alive
  ListenAddress listen_;               // where it listens
  EventHub hub_;                       // the event streams
  RoomEvents events_;                  // follows the service
  QueueServiceRoom room_;              // what the API sees
  WebRouter router_;                   // API and page
  std::unique_ptr<WebServer> server_;  // last: stops first
};

}  // namespace jetdesk
