#pragma once
// The command-line face of UserPrompt: messages go to stderr; questions are printed
// with the answer the tool gives on its own, since nobody is asked interactively.

#include "platform/UserPrompt.h"

namespace jetdesk::cli {

class ConsolePrompt final : public UserPrompt {
 public:
  // `answer` is the reply to every yes/no question.
  explicit ConsolePrompt(bool answer) : answer_(answer) {}
  void ShowMessage(std::string_view text) override;
  bool AskYesNo(std::string_view text) override;

  // Messages are dropped while set: measuring a file for `info` checks the cartridges as
  // a job would, and its complaint is not what the user asked about.
  bool muted = false;

 private:
  bool answer_;  // reply to every question
};

}  // namespace jetdesk::cli
