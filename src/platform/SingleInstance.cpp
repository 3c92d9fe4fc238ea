#include "platform/SingleInstance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace jetdesk {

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
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    error_ = errno == EADDRINUSE ? "another copy is running" : std::strerror(errno);
    ::close(fd);
    return;
  }
  socket_ = fd;
}

SingleInstance::~SingleInstance() {
  if (socket_ >= 0) ::close(socket_);
}

}  // namespace jetdesk
