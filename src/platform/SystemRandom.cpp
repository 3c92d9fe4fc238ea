/*
 * Fills the buffer from getrandom, asking again for the remainder, since a call may return fewer
 * bytes than asked or be interrupted.
 */
#include "platform/SystemRandom.h"

#include <sys/random.h>

#include <cerrno>

namespace jetdesk {

bool SystemRandomBytes(std::span<uint8_t> bytes) {
  size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace jetdesk
