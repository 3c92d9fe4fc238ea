/*
 * Remembers, by path, how each fully printed file looked, and answers whether it is unchanged,
 * forgetting any file found changed.
 */
#include "queue/PrintedFiles.h"

namespace jetdesk {

void PrintedFiles::Remember(const std::string& path, const FileIdentity& identity) {
  printed_[path] = identity;
}

bool PrintedFiles::StillAsPrinted(const std::string& path, const FileIdentity& identity) {
  const auto printed = printed_.find(path);
  if (printed == printed_.end()) return false;
  if (printed->second == identity) return true;
  // Once erased, the path stays unremembered until Remember is called again, even if the file
  // later looks as it did.
  printed_.erase(printed);
  return false;
}

}  // namespace jetdesk
