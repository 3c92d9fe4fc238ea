/*
 * Keeps one SHA-256 per file path, tagged with the file version it was read from. Request queues a
 * version for the worker thread, Known and HashNow read the result, and ForgetAllBut drops paths
 * that are no longer listed. The mutex covers only the bookkeeping and never the file read, so
 * callers are not held up by a slow hash.
 */
#include "queue/FileHasher.h"

#include <algorithm>
#include <set>

#include "journal/Sha256.h"

namespace jetdesk {

void FileHasher::Request(const std::string& path, const FileIdentity& identity) {
  const Asked asked{path, identity};
  {
    MutexLock lock(mutex_);
    const auto known = known_.find(path);
    if (known != known_.end() && known->second.identity == identity) return;
    if (std::find(asked_.begin(), asked_.end(), asked) != asked_.end()) return;
    asked_.push_back(asked);
  }
  worker_.Post([this, asked] {
    {
      MutexLock lock(mutex_);
      // The entry is removed before the read begins. A request for the same version that arrives
      // during the read therefore queues a second read.
      std::erase(asked_, asked);
    }
    Hash(asked);
  });
}

std::optional<FileHash> FileHasher::Known(const std::string& path,
                                          const FileIdentity& identity) const {
  MutexLock lock(mutex_);
  const auto known = known_.find(path);
  if (known == known_.end() || known->second.identity != identity) return std::nullopt;
  return known->second;
}

std::optional<std::string> FileHasher::HashNow(const std::string& path,
                                               const FileIdentity& identity) {
  if (const std::optional<FileHash> known = Known(path, identity)) return known->hash;
  Hash({path, identity});
  if (const std::optional<FileHash> known = Known(path, identity)) return known->hash;
  return std::nullopt;
}

void FileHasher::ForgetAllBut(const std::vector<std::string>& keep) {
  const std::set<std::string> kept(keep.begin(), keep.end());
  MutexLock lock(mutex_);
  std::erase_if(known_, [&kept](const auto& entry) { return !kept.contains(entry.first); });
}

void FileHasher::Hash(const Asked& asked) {
  std::optional<std::string> hash = Sha256HexOfFile(asked.path);
  // Written to while it was read: the bytes read are no version of the file at all.
  if (IdentityOf(asked.path) != asked.identity) return;
  MutexLock lock(mutex_);
  known_[asked.path] = FileHash{asked.identity, std::move(hash)};
}

}  // namespace jetdesk
