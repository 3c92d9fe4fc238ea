#pragma once
// The core never talks to a person directly: messages and yes/no questions go
// through a UserPrompt that the GUI, the command-line tool and the tests implement.

#include <string_view>

namespace jetdesk {

class UserPrompt {
 public:
  virtual ~UserPrompt() = default;
  // Shows a message (UTF-8) and returns when the user has seen it.
  virtual void ShowMessage(std::string_view text) = 0;
  // Asks a yes/no question (UTF-8); true means Yes.
  virtual bool AskYesNo(std::string_view text) = 0;
  // The program is closing: a message or question still open on another thread ends now
  // (a question answers No) and later ones return at once. From any thread. Prompts that
  // answer on the asking thread have nothing to end.
  virtual void Withdraw() {}
};

}  // namespace jetdesk
