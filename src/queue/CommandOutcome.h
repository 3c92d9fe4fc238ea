#pragma once
// What a queue command came to, as a value: the window shows the reason in its message
// box, the web API answers with it, and neither has to guess from the rows afterwards.

#include <cstdint>
#include <string>

namespace jetdesk {

enum class CommandResult : uint8_t {
  kDone,     // the command ran (or had nothing to change)
  kRefused,  // the entry's state does not allow it; `reason` says why
  kGone,     // no such entry is listed (any more)
};

struct CommandOutcome {
  CommandResult result = CommandResult::kDone;  // how it went
  std::string reason;  // refused: the message the window shows (UTF-8); may be empty
                       // where the window says nothing
  int row = -1;        // moves: the entry's row afterwards (the new selection); -1: none

  static CommandOutcome Done(int row = -1) { return {CommandResult::kDone, {}, row}; }
  static CommandOutcome Refused(std::string reason, int row = -1) {
    return {CommandResult::kRefused, std::move(reason), row};
  }
  static CommandOutcome Gone() { return {CommandResult::kGone, {}, -1}; }
};

}  // namespace jetdesk
