#include "platform/FilePlacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace jetdesk {
namespace {

// mkstemp's pattern for the random part of a temporary name.
constexpr const char* kRandomPart = "XXXXXX";

}  // namespace

TemporaryFile CreateTemporaryFile(const std::filesystem::path& folder, const std::string& prefix) {
  const std::string pattern = (folder / (prefix + kRandomPart)).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  TemporaryFile temporary;
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return temporary;
  temporary.path = name.data();
  temporary.file.reset(::fdopen(fd, "wb"));
  if (!temporary.file) {
    ::close(fd);
    ::unlink(name.data());
  }
  return temporary;
}

RenameResult RenameWithoutReplacing(const std::filesystem::path& from,
                                    const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return RenameResult::kRenamed;
  }
  if (errno == EEXIST) return RenameResult::kNameTaken;
  if (errno != EINVAL && errno != ENOSYS) return RenameResult::kFailed;
  // A file system without the no-replace rename: a second link fails the same way when
  // the name is taken, and the first one is then dropped.
  if (::link(from.c_str(), to.c_str()) != 0) {
    return errno == EEXIST ? RenameResult::kNameTaken : RenameResult::kFailed;
  }
  ::unlink(from.c_str());
  return RenameResult::kRenamed;
}

}  // namespace jetdesk
