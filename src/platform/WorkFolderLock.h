#pragma once
// One program per work folder. Two programs serving one folder would both queue and print
// every plot file dropped into it, so the program that serves a folder holds this lock
// for its whole life. Two locks, for two reaches:
//  - on this machine, a name held for the folder's identity (device and inode), which
//    every spelling of the folder, every symbolic link to it and every user's process
//    meets, and which the system frees when the holder dies;
//  - across machines sharing the folder, the lock file kWorkFolderLockFileName in it,
//    where the file system keeps locks; where it keeps none, or this user may not write
//    the file, the name alone holds.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/LockFile.h"
#include "platform/LockHolder.h"
#include "platform/SingleInstance.h"

namespace jetdesk {

// The lock file in a served work folder: hidden, and matched by no plot-file pattern.
inline constexpr const char* kWorkFolderLockFileName = ".jetdesk.lock";

class WorkFolderLock {
 public:
  // Tries to take the lock of `folder`.
  explicit WorkFolderLock(const std::filesystem::path& folder);

  // True when this process serves the folder alone.
  bool Acquired() const;
  // True when another program holds the folder (this process included, through another
  // lock); Holder() says who.
  bool HeldByOther() const { return heldByOther_; }
  // Who holds the folder when HeldByOther(); fields that could not be learnt are unknown.
  const LockHolder& Holder() const { return holder_; }
  // Why the lock is not held (held by another, the folder cannot be examined or is none);
  // empty when it is held.
  const std::string& Error() const { return error_; }

 private:
  std::optional<SingleInstance> machine_;  // the folder's name on this machine
  std::optional<LockFile> file_;           // the lock file in the folder
  bool heldByOther_ = false;               // another program holds the folder
  LockHolder holder_;                      // who, when another does
  std::string error_;                      // why the lock is not held
};

}  // namespace jetdesk
