#pragma once
// Who holds a lock: enough about the holding process for a person to find it and end it
// (its program, process id and user), and on which machine it runs. A lock file carries
// the same description as text, so a program on another machine can name the holder too.

#include <cstdint>
#include <string>
#include <string_view>

namespace jetdesk {

struct LockHolder {
  std::string program;  // file name of the holding program ("jetdesk-cli"); empty: unknown
  int64_t pid = 0;      // its process id on its own machine; 0: unknown
  std::string user;     // its user's login name, or the user id as digits; empty: unknown
  std::string host;     // name of the machine it runs on; empty: this machine

  bool operator==(const LockHolder&) const = default;
};

// The description of process `pid` running as user `uid`, as this machine tells it: the
// program's file name from its command line (empty when the process cannot be examined),
// the account name of `uid` (digits when the account has no name here).
LockHolder DescribeProcess(int64_t pid, uint32_t uid);

// This process described for others: DescribeProcess of itself, with this machine's name
// as host (which a reader on this machine clears again).
LockHolder DescribeThisProcess();

// The name of this machine; empty when it cannot be had.
std::string ThisHostName();

// `holder` as the text of a lock file: lines "program=...", "pid=...", "user=...",
// "host=...".
std::string LockHolderText(const LockHolder& holder);

// Reads the text of a lock file. Lines it does not know, and values that do not parse,
// leave their fields unknown; a host that is this machine's name reads as this machine.
LockHolder ParseLockHolderText(std::string_view text);

}  // namespace jetdesk
