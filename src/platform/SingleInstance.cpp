#include "platform/SingleInstance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>

namespace jetdesk {
namespace {

// Binds tried in all: a holder that ends between a refused bind and the question who it
// is frees the name, and the next bind takes it.
constexpr int kBindAttempts = 3;

// The process listening on `address`; nothing when nobody answers there (the holder has
// just ended, or holds the name without listening).
std::optional<LockHolder> AskHolder(const sockaddr_un& address, socklen_t length) {
  // Never blocks: a holder whose queue of unanswered questions is full is still a holder.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return LockHolder{};
  std::optional<LockHolder> holder;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    // The credentials the holder had when it began to listen.
    ucred peer{};
    socklen_t size = sizeof peer;
    holder = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
                 ? DescribeProcess(peer.pid, peer.uid)
                 : LockHolder{};
  } else if (errno == EAGAIN) {
    holder = LockHolder{};
  }
  ::close(fd);
  return holder;
}

}  // namespace

SingleInstance::SingleInstance(std::string_view name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract name starts with a NUL byte and lives in no folder.
  const size_t room = sizeof(address.sun_path) - 1;
  if (name.empty() || name.size() > room) {
    error_ = "instance name is empty or too long";
    return;
  }
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error_ = std::strerror(errno);
    return;
  }
  for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
      // Questions are never answered, only queued: a long queue lets many refused
      // programs ask before one finds it full (and names nobody).
      ::listen(fd, SOMAXCONN);
      socket_ = fd;
      return;
    }
    if (errno != EADDRINUSE) {
      error_ = std::strerror(errno);
      ::close(fd);
      return;
    }
    if (std::optional<LockHolder> holder = AskHolder(address, length)) {
      holder_ = std::move(*holder);
      break;
    }
  }
  heldByOther_ = true;
  error_ = "another copy is running";
  ::close(fd);
}

SingleInstance::~SingleInstance() {
  if (socket_ >= 0) ::close(socket_);
}

}  // namespace jetdesk
