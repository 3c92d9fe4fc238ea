#pragma once
// Plot files that printed completely but could not be deleted (a read-only work folder,
// say). The scan must not list such a file again while it is unchanged, or it would print
// over and over; once it changes it is a new file and prints like one.

#include <map>
#include <string>

#include "platform/FileIdentity.h"

namespace jetdesk {

class PrintedFiles {
 public:
  // `path` printed completely while it looked as `identity`, and it stays in place.
  void Remember(const std::string& path, const FileIdentity& identity);
  // True when `path` is a remembered file that still looks as `identity` did when it
  // printed. A remembered file that looks different now is forgotten: it is new.
  bool StillAsPrinted(const std::string& path, const FileIdentity& identity);

 private:
  std::map<std::string, FileIdentity> printed_;  // by full path, how each file printed
};

}  // namespace jetdesk
