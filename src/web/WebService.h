#pragma once
// The web page of a running print service, as its owner (`jetdesk-cli serve`, the window)
// starts it from the [WEB] settings: the token, the room over the service, the events the
// owner feeds, the API and the page, and the server on LISTEN.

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
  // Runs commands on the service's thread (serve's loop, the window's queued call).
  QueueServiceRoom::ServiceThread serviceThread;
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
  // The events the owner feeds (see FeedRoomEvents).
  RoomEvents& Events() { return events_; }
  // Sends the event streams' keep-alive when it is due; the owner calls it every few
  // seconds at least, on any thread.
  void KeepAlive();
  // Event-stream clients followed now.
  size_t EventClients() { return hub_.Clients(); }

 private:
  WebService(QueueService& service, Clock& clock, const WebServiceSetup& setup);

  Clock& clock_;                       // times jobs and the keep-alive
  ListenAddress listen_;               // where it listens
  EventHub hub_;                       // the event streams
  RoomEvents events_;                  // fed by the owner
  QueueServiceRoom room_;              // what the API sees
  WebRouter router_;                   // API and page
  std::unique_ptr<WebServer> server_;  // last: stops first
};

// Feeds `events` from the hooks of `service` and its queue, after whatever they already
// call (set them first). `events` must outlive the service's print thread and commands.
void FeedRoomEvents(QueueService& service, RoomEvents& events);

}  // namespace jetdesk
