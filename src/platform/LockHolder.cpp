/*
 * Describes a process as a LockHolder and turns that description into, and back from, the
 * key=value lines of a lock file. DescribeProcess reads the program name from /proc and looks up
 * the account name, and DescribeThisProcess adds this machine's host name. ParseLockHolderText
 * clears a host equal to this machine's name, so a reader on the same machine sees an empty host.
 * Writer and parser share the four key constants, so both agree on the line names.
 */
#include "platform/LockHolder.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/ProgramPaths.h"

namespace jetdesk {
namespace {

constexpr std::string_view kProgramKey = "program";
constexpr std::string_view kPidKey = "pid";
constexpr std::string_view kUserKey = "user";
constexpr std::string_view kHostKey = "host";

std::string ReadProcFile(int64_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program's file name from the first word of its command line, which is what people
// typed or what a service unit names; the kernel's short name (cut to 15 characters)
// only when the command line is hidden or empty.
std::string ProgramOf(int64_t pid) {
  const std::string commandLine = ReadProcFile(pid, "cmdline");
  // A string_view built from c_str() stops at the first NUL, and cmdline separates its words with
  // NULs, so this is just the first word. It is empty when the file could not be read.
  const std::string_view first(commandLine.c_str());
  if (!first.empty()) return std::string(FileNameOf(first));
  std::string shortName = ReadProcFile(pid, "comm");
  while (!shortName.empty() && shortName.back() == '\n') shortName.pop_back();
  return shortName;
}

std::string UserNameOf(uint32_t uid) {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may give -1 (no limit); 4096 is used then. A buffer too small for the entry makes
  // getpwuid_r fail, and the uid is returned as digits.
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::to_string(uid);
}

}  // namespace

LockHolder DescribeProcess(int64_t pid, uint32_t uid) {
  return LockHolder{ProgramOf(pid), pid, UserNameOf(uid), {}};
}

LockHolder DescribeThisProcess() {
  LockHolder self = DescribeProcess(::getpid(), ::getuid());
  self.host = ThisHostName();
  return self;
}

std::string ThisHostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // Passing one byte less keeps the final zero, so the name stays terminated even when a long host
  // name is cut.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string LockHolderText(const LockHolder& holder) {
  std::string text;
  for (auto [key, value] : {std::pair<std::string_view, std::string>{kProgramKey, holder.program},
                            {kPidKey, std::to_string(holder.pid)},
                            {kUserKey, holder.user},
                            {kHostKey, holder.host}}) {
    text.append(key).append("=").append(value).append("\n");
  }
  return text;
}

LockHolder ParseLockHolderText(std::string_view text) {
  LockHolder holder;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline takes the rest of the text, and the loop ends.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (key == kProgramKey) holder.program = value;
    if (key == kUserKey) holder.user = value;
    if (key == kHostKey) holder.host = value;
    if (key == kPidKey) {
      int64_t pid = 0;
      const auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), pid);
      // A pid counts only when the whole value is digits and positive: "12x", "0" and "-5" all
      // leave pid 0. For a repeated key, the last line wins.
      if (error == std::errc() && at == value.data() + value.size() && pid > 0) holder.pid = pid;
    }
  }
  if (holder.host == ThisHostName()) holder.host.clear();
  return holder;
}

}  // namespace jetdesk
