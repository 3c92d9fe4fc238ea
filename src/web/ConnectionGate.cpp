#include "web/ConnectionGate.h"

#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

namespace jetdesk {
namespace {

// What the epoll events carry: these two, or the id of a waiting connection or a watch.
constexpr uint64_t kListeningId = 0;
constexpr uint64_t kStopId = 1;
constexpr uint64_t kFirstId = 2;
// Events taken from the kernel at a time.
constexpr size_t kEventsPerWait = 64;
// Every event that says a client will send nothing more.
constexpr uint32_t kHangUpEvents = EPOLLRDHUP | EPOLLHUP | EPOLLERR;

bool EpollAdd(int epoll, int fd, uint32_t events, uint64_t id) {
  epoll_event event{};
  event.events = events;
  event.data.u64 = id;
  return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

// What looking at a waiting connection's bytes came to.
enum class Next : uint8_t {
  kWait,    // the head is not whole yet
  kPassOn,  // the head is whole (or longer than any head looked at)
  kClose,   // the client hung up or the socket failed
};

}  // namespace

ConnectionGate::ConnectionGate(const GateLimits& limits)
    : limits_(limits), headBuffer_(std::max<size_t>(limits.headBytes, 1)) {
  MutexLock lock(mutex_);
  nextId_ = kFirstId;
}

std::unique_ptr<ConnectionGate> ConnectionGate::Open(const ListenAddress& listen,
                                                     const GateLimits& limits) {
  std::unique_ptr<ConnectionGate> gate(new ConnectionGate(limits));
  if (!gate->Listen(listen)) return nullptr;
  return gate;
}

void ConnectionGate::Start(HandOver handOver) {
  handOver_ = std::move(handOver);
  thread_ = std::thread(&ConnectionGate::Run, this);
}

ConnectionGate::~ConnectionGate() {
  Stop();
  for (const int fd : {listening_, epoll_, stopSignal_}) {
    if (fd >= 0) ::close(fd);
  }
}

bool ConnectionGate::Listen(const ListenAddress& listen) {
  const int family = listen.socket.ss_family;
  listening_ = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listening_ < 0) return false;
  // A restart binds again while the last run's connections linger; two listeners on one
  // port stay impossible.
  const int on = 1;
  ::setsockopt(listening_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (family == AF_INET6) ::setsockopt(listening_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  sockaddr_storage bound{};
  socklen_t boundBytes = sizeof bound;
  if (::bind(listening_, reinterpret_cast<const sockaddr*>(&listen.socket), listen.socketBytes) !=
          0 ||
      ::listen(listening_, SOMAXCONN) != 0 ||
      ::getsockname(listening_, reinterpret_cast<sockaddr*>(&bound), &boundBytes) != 0) {
    return false;
  }
  port_ = ntohs(family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port
                                   : reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  stopSignal_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return epoll_ >= 0 && stopSignal_ >= 0 && EpollAdd(epoll_, listening_, EPOLLIN, kListeningId) &&
         EpollAdd(epoll_, stopSignal_, EPOLLIN, kStopId);
}

void ConnectionGate::Stop() {
  {
    MutexLock lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    for (const auto& [id, watch] : watches_) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, watch.fd, nullptr);
    watches_.clear();
  }
  if (thread_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopSignal_, &one, sizeof one);
    thread_.join();
  }
  MutexLock lock(mutex_);
  while (!waiting_.empty()) CloseWaiting(waiting_.begin());
}

void ConnectionGate::Run() {
  std::array<epoll_event, kEventsPerWait> events{};
  for (;;) {
    const int ready =
        ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), MsToFirstDeadline());
    if (ready < 0 && errno != EINTR) return;
    for (int i = 0; i < ready; ++i) {
      const uint64_t id = events[i].data.u64;
      if (id == kStopId) return;
      if (id == kListeningId) {
        AcceptAll();
        continue;
      }
      bool waiting = false;
      {
        MutexLock lock(mutex_);
        waiting = waiting_.contains(id);
      }
      if (waiting) {
        LookAtHead(id, events[i].events);
      } else {
        HangUp(id);
      }
    }
    CloseOverdue();
  }
}

void ConnectionGate::AcceptAll() {
  for (;;) {
    sockaddr_storage client{};
    socklen_t clientBytes = sizeof client;
    const int fd = ::accept4(listening_, reinterpret_cast<sockaddr*>(&client), &clientBytes,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    const int error = errno;
    MutexLock lock(mutex_);
    if (fd >= 0) {
      Admit(fd, client, clientBytes);
      continue;
    }
    switch (error) {
      case EAGAIN:
        return;
      case EMFILE:
      case ENFILE:
      case ENOBUFS:
      case ENOMEM:
        // Out of sockets: the oldest waiting connection makes room; with none waiting,
        // accepting pauses until a handed-over connection closes.
        if (!waiting_.empty()) {
          CloseWaiting(waiting_.begin());
          continue;
        }
        ArmListening(false);
        return;
      case EBADF:
      case EINVAL:
      case ENOTSOCK:
      case EFAULT:
        return;
      default:
        // That connection failed on its way in (reset, network errors); the next may not.
        continue;
    }
  }
}

void ConnectionGate::Admit(int fd, const sockaddr_storage& client, socklen_t clientBytes) {
  // A socket number accept gives is free, so a handed-over connection that had it is gone
  // (the library dropped it without a word).
  handedOver_.erase(fd);
  const uint64_t id = nextId_++;
  // Edge-triggered: the head is only peeked at, so the socket stays readable until the
  // library reads it; every new piece of it still wakes the gate.
  if (!EpollAdd(epoll_, fd, EPOLLIN | EPOLLRDHUP | EPOLLET, id)) {
    ::close(fd);
    return;
  }
  const Address address = AddressOf(client);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(limits_.headTimeoutMs);
  waiting_.emplace(id, Waiting{fd, client, clientBytes, address, deadline});
  // Past a limit the oldest waiting connection goes, from that address and then from all:
  // this new one only when no other waits.
  const unsigned perAddress = address.loopback ? limits_.perLoopbackAddress : limits_.perAddress;
  if (OpenFrom(address) > perAddress) {
    CloseWaiting(std::find_if(waiting_.begin(), waiting_.end(), [&address](const auto& entry) {
      return entry.second.address == address;
    }));
  }
  if (waiting_.size() + handedOver_.size() > limits_.connections) CloseWaiting(waiting_.begin());
}

void ConnectionGate::LookAtHead(uint64_t id, uint32_t events) {
  HeadFault fault = HeadFault::kNone;
  {
    MutexLock lock(mutex_);
    const auto waiting = waiting_.find(id);
    if (waiting == waiting_.end()) return;
    const ssize_t got =
        ::recv(waiting->second.fd, headBuffer_.data(), headBuffer_.size(), MSG_PEEK | MSG_DONTWAIT);
    Next next = Next::kClose;
    if (got > 0) {
      const std::string_view received(headBuffer_.data(), static_cast<size_t>(got));
      if (const std::optional<size_t> head = HeadBytes(received)) {
        fault = FindHeadFault(received.substr(0, *head));
        next = Next::kPassOn;
      } else if (received.size() == headBuffer_.size()) {
        next = Next::kPassOn;
      } else {
        next = (events & kHangUpEvents) != 0 ? Next::kClose : Next::kWait;
      }
    } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
      next = Next::kWait;
    }
    if (next == Next::kWait) return;
    if (next == Next::kClose) {
      CloseWaiting(waiting);
      return;
    }
  }
  PassOn(id, fault);
}

void ConnectionGate::PassOn(uint64_t id, HeadFault fault) {
  Waiting passed;
  {
    MutexLock lock(mutex_);
    const auto waiting = waiting_.find(id);
    if (waiting == waiting_.end()) return;
    passed = waiting->second;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, passed.fd, nullptr);
    // Counted from now on, before the library can say it closed.
    handedOver_[passed.fd] = HandedOver{passed.address, fault};
    waiting_.erase(waiting);
  }
  if (handOver_(passed.fd, reinterpret_cast<const sockaddr*>(&passed.client), passed.clientBytes)) {
    return;
  }
  MutexLock lock(mutex_);
  Release(passed.fd);
}

void ConnectionGate::HangUp(uint64_t watch) {
  std::function<void()> hungUp;
  {
    MutexLock lock(mutex_);
    const auto found = watches_.find(watch);
    if (found == watches_.end()) return;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, found->second.fd, nullptr);
    hungUp = std::move(found->second.hungUp);
    watches_.erase(found);
  }
  if (hungUp) hungUp();
}

void ConnectionGate::CloseOverdue() {
  MutexLock lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  // Every head has the same time, so the oldest connection is the first due.
  while (!waiting_.empty() && waiting_.begin()->second.deadline <= now) {
    CloseWaiting(waiting_.begin());
  }
}

int ConnectionGate::MsToFirstDeadline() {
  MutexLock lock(mutex_);
  if (waiting_.empty()) return -1;
  const auto left = waiting_.begin()->second.deadline - std::chrono::steady_clock::now();
  // Rounded up, so the wait never ends just before the deadline and spins.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, INT_MAX));
}

void ConnectionGate::CloseWaiting(std::map<uint64_t, Waiting>::iterator waiting) {
  ::close(waiting->second.fd);
  waiting_.erase(waiting);
}

unsigned ConnectionGate::OpenFrom(const Address& address) {
  const auto from = [&address](const auto& entry) { return entry.second.address == address; };
  return static_cast<unsigned>(std::count_if(waiting_.begin(), waiting_.end(), from) +
                               std::count_if(handedOver_.begin(), handedOver_.end(), from));
}

void ConnectionGate::Release(int fd) {
  handedOver_.erase(fd);
  ArmListening(true);
}

void ConnectionGate::ArmListening(bool armed) {
  if (armed == listeningArmed_) return;
  epoll_event event{};
  event.events = armed ? uint32_t{EPOLLIN} : 0;
  event.data.u64 = kListeningId;
  if (::epoll_ctl(epoll_, EPOLL_CTL_MOD, listening_, &event) == 0) listeningArmed_ = armed;
}

void ConnectionGate::Closed(int fd) {
  MutexLock lock(mutex_);
  Release(fd);
}

HeadFault ConnectionGate::FaultOf(int fd) {
  MutexLock lock(mutex_);
  const auto found = handedOver_.find(fd);
  return found == handedOver_.end() ? HeadFault::kNone : found->second.fault;
}

uint64_t ConnectionGate::WatchHangUp(int fd, std::function<void()> hungUp) {
  MutexLock lock(mutex_);
  if (stopped_) return 0;
  const uint64_t id = nextId_++;
  if (!EpollAdd(epoll_, fd, EPOLLRDHUP | EPOLLONESHOT, id)) return 0;
  watches_.emplace(id, Watch{fd, std::move(hungUp)});
  return id;
}

void ConnectionGate::Unwatch(uint64_t watch) {
  MutexLock lock(mutex_);
  const auto found = watches_.find(watch);
  if (found == watches_.end()) return;
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, found->second.fd, nullptr);
  watches_.erase(found);
}

ConnectionGate::Address ConnectionGate::AddressOf(const sockaddr_storage& client) {
  Address address;
  address.family = client.ss_family;
  address.loopback = IsLoopbackAddress(reinterpret_cast<const sockaddr*>(&client));
  if (client.ss_family == AF_INET) {
    const in_addr& v4 = reinterpret_cast<const sockaddr_in*>(&client)->sin_addr;
    std::memcpy(address.bytes.data(), &v4, sizeof v4);
  } else if (client.ss_family == AF_INET6) {
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(&client)->sin6_addr;
    std::memcpy(address.bytes.data(), &v6, sizeof v6);
  }
  return address;
}

}  // namespace jetdesk
