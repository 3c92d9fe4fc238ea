#pragma once
// One holder of a name per machine, for every user: one running copy of the program, one
// program on a work folder or on a plotter. Held by an abstract Unix socket name, which
// every user and session of the machine shares and which the system releases when the
// holding process ends, however it ends: a crash or kill -9 never leaves a stale lock
// behind. The holder listens on the name, so a process refused can ask the system who it
// is.

#include <string>
#include <string_view>

#include "platform/LockHolder.h"

namespace jetdesk {

// The name the program holds while it runs.
inline constexpr std::string_view kProgramInstanceName = "OrvixD4Server.exe";

class SingleInstance {
 public:
  // Tries to take `name` (at most 107 bytes); Acquired() says whether this process now
  // holds it.
  explicit SingleInstance(std::string_view name = kProgramInstanceName);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this process holds the name: no other copy runs.
  bool Acquired() const { return socket_ >= 0; }
  // True when another process holds the name (this one included, through another object).
  bool HeldByOther() const { return heldByOther_; }
  // The process holding the name when HeldByOther(); its fields are unknown (empty, 0)
  // when the holder could not be asked.
  const LockHolder& Holder() const { return holder_; }
  // Why the name could not be taken (another copy is running, or the system refused);
  // empty when it was taken.
  const std::string& Error() const { return error_; }

 private:
  int socket_ = -1;           // the bound socket holding the name; -1 when not held
  bool heldByOther_ = false;  // the name was taken already
  LockHolder holder_;         // who holds it, when another process does
  std::string error_;         // why the name is not held
};

}  // namespace jetdesk
