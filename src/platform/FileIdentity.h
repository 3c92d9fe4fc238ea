#pragma once
// What tells one version of a file from another: which file it is on its device, how
// long it is and when it was last written. Two looks at a path that agree on all four saw
// the same bytes, as far as the file system can tell; a file replaced by another under
// the same name, or written to, looks different.

#include <cstdint>
#include <optional>
#include <string>

namespace jetdesk {

struct FileIdentity {
  uint64_t device = 0;     // device that holds the file
  uint64_t inode = 0;      // the file's number on that device
  uint64_t bytes = 0;      // size, bytes
  int64_t modifiedNs = 0;  // last modification, ns since the epoch
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at `path`; nothing when there is no such file or it
// cannot be examined.
std::optional<FileIdentity> IdentityOf(const std::string& path);

}  // namespace jetdesk
