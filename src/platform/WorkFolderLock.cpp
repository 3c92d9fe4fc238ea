#include "platform/WorkFolderLock.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace jetdesk {
namespace {

// The machine-wide name of the folder with this identity.
std::string FolderLockName(const struct stat& folder) {
  char name[64];
  std::snprintf(name, sizeof name, "jetdesk-folder-%" PRIx64 "-%" PRIx64,
                static_cast<uint64_t>(folder.st_dev), static_cast<uint64_t>(folder.st_ino));
  return name;
}

}  // namespace

WorkFolderLock::WorkFolderLock(const std::filesystem::path& folder) {
  // Through symbolic links: a link to the folder is the folder.
  struct stat identity {};
  if (::stat(folder.c_str(), &identity) != 0) {
    error_ = std::strerror(errno);
    return;
  }
  if (!S_ISDIR(identity.st_mode)) {
    error_ = "not a folder";
    return;
  }
  machine_.emplace(FolderLockName(identity));
  if (!machine_->Acquired()) {
    heldByOther_ = machine_->HeldByOther();
    holder_ = machine_->Holder();
    error_ = machine_->Error();
    return;
  }
  file_.emplace(folder / kWorkFolderLockFileName);
  if (file_->HeldByOther()) {
    // A holder the name cannot meet, on another machine (or in another network namespace
    // of this one): the folder is let go again, whole.
    heldByOther_ = true;
    holder_ = file_->Holder();
    error_ = file_->Error();
    file_.reset();
    machine_.reset();
  }
}

bool WorkFolderLock::Acquired() const {
  return machine_ && machine_->Acquired();
}

}  // namespace jetdesk
