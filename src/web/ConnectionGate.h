#pragma once
// The web server's front door. It accepts every connection itself and holds it until the
// client has sent a whole request head, as a kernel's HTTP accept filter does; only then
// is the connection handed to libmicrohttpd, which so only ever holds connections with a
// request in progress. A waiting client costs a socket and nothing else: one whose head is
// not whole within the head time is closed, one that hangs up is closed at once, and when
// a limit is reached the oldest waiting connection makes room, so idle or slow clients
// never lock others out. The gate reads each head as it came (peeked, left on the socket
// for the library), which the library's parsed strings cannot show. It also watches the
// sockets of connections that wait, out of the library's loop, for a stream or a late
// answer, so that a client hanging up there frees its slot at once too. Linux (epoll).

#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Mutex.h"
#include "web/ListenAddress.h"
#include "web/RequestHead.h"

namespace jetdesk {

// What the gate allows.
struct GateLimits {
  unsigned connections = 0;         // open at once in all: waiting here and handed over
  unsigned perAddress = 0;          // open at once from one address
  unsigned perLoopbackAddress = 0;  // open at once from one loopback address
  uint32_t headTimeoutMs = 0;       // time from a connection's opening to its whole head, ms
  size_t headBytes = 0;             // longest head looked at, bytes; a longer one is handed
                                    // over as it is, for the library to refuse
};

class ConnectionGate {
 public:
  // Takes a connection whose head is whole: the socket `fd` is the taker's from then on,
  // whatever it answers; false when it could not take it (the socket is closed then).
  using HandOver = std::function<bool(int fd, const sockaddr* client, socklen_t clientBytes)>;

  // Listens on `listen`; connections wait in the backlog until Start. Null when the address
  // cannot be bound (in use, not this computer's).
  static std::unique_ptr<ConnectionGate> Open(const ListenAddress& listen,
                                              const GateLimits& limits);
  // Starts the gate's thread, which hands whole heads to `handOver`. Once.
  void Start(HandOver handOver);
  // Stops (see Stop).
  ~ConnectionGate();
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;

  // The port it listens on (the one chosen when `listen` asked for 0).
  uint16_t Port() const { return port_; }
  // Stops accepting and waits for the gate's thread; the waiting connections are closed and
  // hang-ups no longer watched. Nothing is handed over afterwards.
  void Stop();

  // The handed-over connection `fd` is closing; called before its socket is closed.
  void Closed(int fd) EXCLUDES(mutex_);
  // What was wrong with the head of the handed-over connection `fd`.
  HeadFault FaultOf(int fd) EXCLUDES(mutex_);

  // Calls `hungUp` on the gate's thread once the client of the handed-over connection `fd`,
  // which waits out of the library's loop, hangs up. The watch's number (0: none, the gate
  // has stopped); Unwatch it before the connection goes back into the loop.
  uint64_t WatchHangUp(int fd, std::function<void()> hungUp) EXCLUDES(mutex_);
  // Ends watch `watch`; nothing when it fired already.
  void Unwatch(uint64_t watch) EXCLUDES(mutex_);

 private:
  // A client's address as the limits count it (the port left out).
  struct Address {
    sa_family_t family = AF_UNSPEC;                 // AF_INET or AF_INET6
    std::array<uint8_t, sizeof(in6_addr)> bytes{};  // the IPv4 or IPv6 address, zeros after it
    bool loopback = false;                          // this computer's (IsLoopbackAddress)
    bool operator==(const Address&) const = default;
  };
  // A connection whose head is not whole yet.
  struct Waiting {
    int fd = -1;                                     // its socket, the gate's
    sockaddr_storage client{};                       // the client's socket address
    socklen_t clientBytes = 0;                       // bytes of `client` in use
    Address address;                                 // the client's address
    std::chrono::steady_clock::time_point deadline;  // closed when its head is not whole by then
  };
  // A connection handed over, until it closes.
  struct HandedOver {
    Address address;                     // the client's address
    HeadFault fault = HeadFault::kNone;  // what was wrong with its head
  };
  // A hang-up watched.
  struct Watch {
    int fd = -1;                   // the connection's socket
    std::function<void()> hungUp;  // called once the client hangs up
  };

  static Address AddressOf(const sockaddr_storage& client);

  explicit ConnectionGate(const GateLimits& limits);
  bool Listen(const ListenAddress& listen);
  void Run();
  void AcceptAll() EXCLUDES(mutex_);
  void Admit(int fd, const sockaddr_storage& client, socklen_t clientBytes) REQUIRES(mutex_);
  void LookAtHead(uint64_t id, uint32_t events) EXCLUDES(mutex_);
  void PassOn(uint64_t id, HeadFault fault) EXCLUDES(mutex_);
  void HangUp(uint64_t watch) EXCLUDES(mutex_);
  void CloseOverdue() EXCLUDES(mutex_);
  int MsToFirstDeadline() EXCLUDES(mutex_);
  void CloseWaiting(std::map<uint64_t, Waiting>::iterator waiting) REQUIRES(mutex_);
  unsigned OpenFrom(const Address& address) REQUIRES(mutex_);
  void Release(int fd) REQUIRES(mutex_);
  void ArmListening(bool armed) REQUIRES(mutex_);

  GateLimits limits_;             // what it allows
  HandOver handOver_;             // takes whole heads
  int listening_ = -1;            // the listening socket
  int epoll_ = -1;                // waits on the listening socket, waiting connections, watches
  int stopSignal_ = -1;           // an eventfd that wakes the thread to stop
  uint16_t port_ = 0;             // the bound port
  std::vector<char> headBuffer_;  // the heads peeked at; the gate's thread only
  std::thread thread_;            // accepts, peeks, hands over, closes

  Mutex mutex_;                                              // guards everything below
  uint64_t nextId_ GUARDED_BY(mutex_) = 0;                   // of waiting connections and watches
  std::map<uint64_t, Waiting> waiting_ GUARDED_BY(mutex_);   // by id, so oldest first
  std::map<int, HandedOver> handedOver_ GUARDED_BY(mutex_);  // by socket, until closed
  std::map<uint64_t, Watch> watches_ GUARDED_BY(mutex_);     // hang-ups watched, by id
  bool listeningArmed_ GUARDED_BY(mutex_) = true;  // accepts; off while no socket can be had
  bool stopped_ GUARDED_BY(mutex_) = false;        // Stop has begun
};

}  // namespace jetdesk
