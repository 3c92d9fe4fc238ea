#pragma once
// The content hashes of the queue's plot files, worked out on a thread of their own: a big
// marker takes a quarter of a second to read, too long for the scans of the user-interface
// thread. Each version of a file (its FileIdentity) is read once; a file that changes while
// it is read is read again when asked again.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileIdentity.h"
#include "platform/Mutex.h"
#include "platform/SerialWorker.h"

namespace jetdesk {

// What the hasher knows of one version of a file.
struct FileHash {
  FileIdentity identity;            // the version hashed
  std::optional<std::string> hash;  // SHA-256, 64 lowercase hex digits; none when the file
                                    // could not be read
};

class FileHasher {
 public:
  // Asks for the hash of `path` as it looks now (`identity`); nothing is done when that
  // version is known or already asked for.
  void Request(const std::string& path, const FileIdentity& identity);
  // What is known of `path` as `identity`; nothing while that version has not been read.
  std::optional<FileHash> Known(const std::string& path, const FileIdentity& identity) const;
  // The hash of `path` as `identity`, read now on the calling thread when not known; none
  // when the file cannot be read or is no longer that version.
  std::optional<std::string> HashNow(const std::string& path, const FileIdentity& identity);
  // Forgets the files `keep` says no more about (they left the work directory).
  void ForgetAllBut(const std::vector<std::string>& keep);

 private:
  struct Asked {
    std::string path;       // the file
    FileIdentity identity;  // the version asked for
    bool operator==(const Asked&) const = default;
  };
  // Reads `asked` and keeps the result when the file is still that version afterwards.
  void Hash(const Asked& asked) EXCLUDES(mutex_);

  mutable Mutex mutex_;                                       // guards asked_ and known_
  std::vector<Asked> asked_ GUARDED_BY(mutex_);               // versions asked for, not yet begun
  std::map<std::string, FileHash> known_ GUARDED_BY(mutex_);  // by path, the last version read
  // Reads the files asked for in turn. Declared last, so it stops first: what still waits
  // is dropped and a hash being worked out is finished.
  SerialWorker worker_;
};

}  // namespace jetdesk
