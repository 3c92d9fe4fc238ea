/*
 * Formats each event as server-sent event text and fans it out to per-client streams that the hub
 * holds only weakly. Publish and KeepAlive build their text once and push it to every stream under
 * the hub's lock. A push that would overflow a stream's backlog clears that stream and ends it,
 * and the hub then drops the stream from its list. A reader drains each stream through Read: 0
 * while nothing waits, nullopt once the stream has ended and is empty.
 */
#include "web/EventHub.h"

#include <algorithm>
#include <cstring>

namespace jetdesk {

std::string EventText(std::string_view name, const OrderedJson& data) {
  // JSON text holds no raw line break, so one data line carries it.
  std::string text = "event: ";
  text += name;
  text += "\ndata: ";
  text += JsonText(data);
  text += "\n\n";
  return text;
}

// The first text is not counted against the backlog: a 500-byte hello with 262144 allowed gives a
// limit of 262644.
EventStream::EventStream(std::string first, size_t maxBacklogBytes)
    : unread_(std::move(first)), limit_(unread_.size() + maxBacklogBytes) {}

bool EventStream::Push(std::string_view text) {
  bool kept = true;
  {
    MutexLock lock(mutex_);
    if (ended_) return false;
    // A single text longer than the whole allowance also ends the stream, even when nothing else
    // waits.
    if (unread_.size() + text.size() > limit_) {
      // Too far behind: what it has not read is dropped with it.
      unread_.clear();
      ended_ = true;
      kept = false;
    } else {
      unread_ += text;
    }
  }
  // Called after the lock is released, whether the text was kept or the stream just ended.
  Wake();
  return kept;
}

void EventStream::End() {
  {
    MutexLock lock(mutex_);
    ended_ = true;
  }
  Wake();
}

std::optional<size_t> EventStream::Read(char* buffer, size_t max) {
  MutexLock lock(mutex_);
  // Empty and not ended gives 0 (wait for more); empty and ended gives nullopt, so End still lets
  // everything already queued be read first.
  if (unread_.empty()) return ended_ ? std::nullopt : std::optional<size_t>(0);
  const size_t bytes = std::min(max, unread_.size());
  std::memcpy(buffer, unread_.data(), bytes);
  unread_.erase(0, bytes);
  return bytes;
}

size_t EventStream::Backlog() const {
  MutexLock lock(mutex_);
  return unread_.size();
}

std::shared_ptr<EventStream> EventHub::Subscribe(std::string hello) {
  auto stream = std::make_shared<EventStream>(std::move(hello), kMaxEventBacklogBytes);
  MutexLock lock(mutex_);
  // Only a weak_ptr is kept: the caller owns the stream, and when it is released the entry
  // expires.
  clients_.push_back(Client{stream});
  return stream;
}

void EventHub::Publish(std::string_view name, const OrderedJson& data) {
  const std::string text = EventText(name, data);
  MutexLock lock(mutex_);
  PushToAll(text);
}

void EventHub::KeepAlive(uint64_t nowMs) {
  MutexLock lock(mutex_);
  // The difference is unsigned. With the last send at 10000, 24000 gives 14000 and nothing is
  // sent, while 25000 sends.
  if (nowMs - lastKeepAliveMs_ < kKeepAliveMs) return;
  lastKeepAliveMs_ = nowMs;
  PushToAll(": keep-alive\n\n");
}

size_t EventHub::Clients() {
  MutexLock lock(mutex_);
  // Expired entries are pruned here as well as on each push, so the count excludes closed
  // connections.
  std::erase_if(clients_, [](const Client& client) { return client.stream.expired(); });
  return clients_.size();
}

void EventHub::EndAll() {
  MutexLock lock(mutex_);
  for (const Client& client : clients_) {
    if (const auto stream = client.stream.lock()) stream->End();
  }
  // Later events then reach no one.
  clients_.clear();
}

void EventHub::PushToAll(std::string_view text) {
  std::erase_if(clients_, [text](const Client& client) {
    const auto stream = client.stream.lock();
    // An entry is removed when its stream is gone, or when Push refuses because the stream has
    // ended or has just overflowed.
    return !stream || !stream->Push(text);
  });
}

}  // namespace jetdesk
