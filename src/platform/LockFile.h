#pragma once
// A lock file: a write lock on the whole file, with the holder's description inside as
// text. It is what programs on different machines sharing a folder over the network see
// of each other, where the file system keeps locks for its clients (NFS, SMB): the lock
// counts, the text only names the holder. A file left behind by a holder that died holds
// nothing and is taken over; a holder that lets go removes its file.

#include <filesystem>
#include <string>

#include "platform/LockHolder.h"

namespace jetdesk {

class LockFile {
 public:
  // Tries to lock the file at `path`, making it when it is missing, and writes this
  // process's description into it (DescribeThisProcess).
  explicit LockFile(std::filesystem::path path);
  // Removes the file when it is still this lock's, and lets go.
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // True when this lock holds the file.
  bool Acquired() const { return fd_ >= 0; }
  // True when another lock holds it, of this or any other process or machine.
  bool HeldByOther() const { return heldByOther_; }
  // Who holds it when HeldByOther(), as its text says; fields the text lacks are unknown.
  const LockHolder& Holder() const { return holder_; }
  // Why the file is not held (held by another, cannot be made or opened, no locks on this
  // file system); empty when it is held.
  const std::string& Error() const { return error_; }

 private:
  // Locks the file opened as `fd`; false (fd closed, the state said) when it cannot be.
  bool Lock(int fd);
  // Learns without write access whether another holds the file.
  void AskReadOnly();

  std::filesystem::path path_;
  int fd_ = -1;               // the open, locked file; -1 when not held
  bool heldByOther_ = false;  // another lock holds the file
  LockHolder holder_;         // who, when another holds it
  std::string error_;         // why the file is not held
};

}  // namespace jetdesk
