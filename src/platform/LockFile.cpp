#include "platform/LockFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace jetdesk {
namespace {

// Opens tried in all. A holder letting go removes its file; another program that opened
// the file just before and locks it just after holds a file nobody else finds, and must
// open the name again.
constexpr int kOpenAttempts = 3;
// Longest text read from a lock file, bytes: a description is a few short lines.
constexpr size_t kLongestText = 4096;
// Permissions of a new lock file (less the user's umask): anyone may read who holds it.
constexpr mode_t kLockFileMode = 0644;

// A lock on the whole file. Open-file-description locks are byte-range locks, which NFS
// and SMB pass on to the server; unlike classic byte-range locks they belong to the open
// file, not to the process, so they also conflict within one process and closing some
// other descriptor of the same file never drops them.
flock WholeFile(short type) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

std::string ReadText(int fd) {
  std::string text(kLongestText, '\0');
  const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

// Whether the open file `fd` is still the one named `path`.
bool SameFile(int fd, const std::filesystem::path& path) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

LockFile::LockFile(std::filesystem::path path) : path_(std::move(path)) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    // Never through a symbolic link: the lock and its text belong where the name is.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
    if (fd < 0) {
      error_ = std::strerror(errno);
      if (errno == EACCES || errno == EROFS) AskReadOnly();
      return;
    }
    if (!Lock(fd)) return;
    if (SameFile(fd, path_)) {
      // A text left by a holder that died is replaced whole. The lock counts, the text
      // only names the holder: a text that cannot be written leaves the file held.
      const std::string text = LockHolderText(DescribeThisProcess());
      if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, text.data(), text.size(), 0);
      fd_ = fd;
      return;
    }
    ::close(fd);
  }
  error_ = "the lock file keeps being replaced";
}

LockFile::~LockFile() {
  if (fd_ < 0) return;
  // Removed while still locked, so that no one takes the file between; and only when the
  // name is still this file, not one made since by somebody who removed it.
  if (SameFile(fd_, path_)) ::unlink(path_.c_str());
  ::close(fd_);
}

bool LockFile::Lock(int fd) {
  flock lock = WholeFile(F_WRLCK);
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  if (errno == EAGAIN || errno == EACCES) {
    heldByOther_ = true;
    holder_ = ParseLockHolderText(ReadText(fd));
    error_ = "held by another program";
  } else {
    error_ = std::strerror(errno);
  }
  ::close(fd);
  return false;
}

void LockFile::AskReadOnly() {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  flock lock = WholeFile(F_WRLCK);
  if (::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) {
    heldByOther_ = true;
    holder_ = ParseLockHolderText(ReadText(fd));
    error_ = "held by another program";
  }
  ::close(fd);
}

}  // namespace jetdesk
