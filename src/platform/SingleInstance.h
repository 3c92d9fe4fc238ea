#pragma once
// One running copy of the program per machine, for every user. Held by an abstract
// Unix socket name, which every user and session of the machine shares and which the
// system releases when the holding process ends, however it ends: a crash or kill -9
// never leaves a stale lock behind.

#include <string>
#include <string_view>

namespace jetdesk {

// The name the program holds while it runs.
inline constexpr std::string_view kProgramInstanceName = "OrvixD4Server.exe";

class SingleInstance {
 public:
  // Tries to take `name`; Acquired() says whether this process now holds it.
  explicit SingleInstance(std::string_view name = kProgramInstanceName);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this process holds the name: no other copy runs.
  bool Acquired() const { return socket_ >= 0; }
  // Why the name could not be taken (another copy runs, or the system refused); empty
  // when it was taken.
  const std::string& Error() const { return error_; }

 private:
  int socket_ = -1;    // the bound socket holding the name; -1 when not held
  std::string error_;  // why the name is not held
};

}  // namespace jetdesk
