#pragma once
// The content hashes of the queue's plot files, worked out on a thread of their own: a big
// marker takes a quarter of a second to read, too long for the scans of the user-interface
// thread. Each version of a file (its FileIdentity) is read once; a file that changes while
// it is read is read again when asked again.

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileIdentity.h"

namespace jetdesk {

// What the hasher knows of one version of a file.
struct FileHash {
  FileIdentity identity;            // the version hashed
  std::optional<std::string> hash;  // SHA-256, 64 lowercase hex digits; none when the file
                                    // could not be read
};

class FileHasher {
 public:
  FileHasher() = default;
  // Stops the thread; a hash being worked out is finished first.
  ~FileHasher();
  FileHasher(const FileHasher&) = delete;
  FileHasher& operator=(const FileHasher&) = delete;

  // Asks for the hash of `path` as it looks now (`identity`); nothing is done when that
  // version is known or already asked for. Starts the thread at the first request.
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
  };
  // Reads `asked` and keeps the result when the file is still that version afterwards.
  void Hash(const Asked& asked);
  void Work();

  mutable std::mutex mutex_;               // guards everything below
  std::condition_variable wake_;           // a request came or the thread must stop
  std::deque<Asked> asked_;                // versions to read, oldest first
  std::map<std::string, FileHash> known_;  // by path, the last version read
  bool stopping_ = false;                  // the thread must end
  std::thread thread_;                     // started at the first request
};

}  // namespace jetdesk
