#pragma once
// The event stream of the print room (server-sent events): every client follows the same
// events, each through a stream of its own with a bounded backlog, so a client that reads
// too slowly is dropped rather than kept in memory without end.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Mutex.h"
#include "web/HistoryJson.h"
#include "web/WebRouter.h"

namespace jetdesk {

// A keep-alive comment goes to every client this often, ms, so that proxies and browsers
// keep a quiet stream open and a client that has gone is noticed.
inline constexpr uint64_t kKeepAliveMs = 15000;
// Text a client may leave unread beyond its first event, bytes; further behind, it is
// dropped (its stream ends; a browser then connects again and starts afresh).
inline constexpr size_t kMaxEventBacklogBytes = 256 * 1024;

// "event: NAME\ndata: JSON\n\n".
std::string EventText(std::string_view name, const OrderedJson& data);

// One client's stream.
class EventStream final : public ResponseStream {
 public:
  // Starts with `first`; ends when more than `maxBacklogBytes` wait unread besides.
  EventStream(std::string first, size_t maxBacklogBytes);
  // Appends `text`; false, and the stream ends, when the client is too far behind.
  bool Push(std::string_view text) EXCLUDES(mutex_);
  // Ends the stream once what waits has been read.
  void End() EXCLUDES(mutex_);
  std::optional<size_t> Read(char* buffer, size_t max) override EXCLUDES(mutex_);
  // Bytes waiting to be read.
  size_t Backlog() const EXCLUDES(mutex_);

 private:
  mutable Mutex mutex_;                    // guards everything below
  std::string unread_ GUARDED_BY(mutex_);  // text not yet read
  const size_t limit_;                     // most bytes unread before the stream ends
  bool ended_ GUARDED_BY(mutex_) = false;  // nothing more is pushed
};

class EventHub {
 public:
  // A new client's stream, which begins with `hello`, then every event published after
  // this call. The caller keeps what `hello` tells and what it publishes in step (the
  // room's feed holds its own lock over both).
  std::shared_ptr<EventStream> Subscribe(std::string hello) EXCLUDES(mutex_);
  // Sends event `name` with `data` to every client.
  void Publish(std::string_view name, const OrderedJson& data) EXCLUDES(mutex_);
  // Sends the keep-alive comment when kKeepAliveMs have passed since the last at `nowMs`
  // (any clock's ms, the same each call).
  void KeepAlive(uint64_t nowMs) EXCLUDES(mutex_);
  // Clients followed now.
  size_t Clients() EXCLUDES(mutex_);
  // Ends every stream (the server is going).
  void EndAll() EXCLUDES(mutex_);

 private:
  struct Client {
    std::weak_ptr<EventStream> stream;  // gone once its connection has closed
  };
  // Pushes `text` to every client; drops the gone and the ones too far behind.
  void PushToAll(std::string_view text) REQUIRES(mutex_);

  Mutex mutex_;                                      // guards everything below
  std::vector<Client> clients_ GUARDED_BY(mutex_);   // followed
  uint64_t lastKeepAliveMs_ GUARDED_BY(mutex_) = 0;  // when the last keep-alive went out
};

}  // namespace jetdesk
