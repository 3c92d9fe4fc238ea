/*
 * Reads the device, inode, size and modification time of a path through stat, and refuses anything
 * that is not a regular file.
 */
#include "platform/FileIdentity.h"

#include <sys/stat.h>

namespace jetdesk {
namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  FileIdentity identity;
  identity.device = static_cast<uint64_t>(info.st_dev);
  identity.inode = static_cast<uint64_t>(info.st_ino);
  identity.bytes = static_cast<uint64_t>(info.st_size);
  // Seconds and nanoseconds are joined into one count: 2 s and 500 ns give 2000000500.
  identity.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * kNsPerSecond +
                        static_cast<int64_t>(info.st_mtim.tv_nsec);
  return identity;
}

}  // namespace jetdesk
