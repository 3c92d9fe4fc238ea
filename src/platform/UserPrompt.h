#pragma once
// The core never talks to a person directly: messages and yes/no questions go
// through a UserPrompt that the GUI, the command-line tool and the tests implement.

#include <string>
#include <string_view>
#include <vector>

namespace jetdesk {

// The caption of the program's message boxes unless a message names its own.
inline constexpr std::string_view kPromptCaption = "提示信息";

// The picture a message box shows beside its text.
enum class PromptIcon { kExclamation, kQuestion, kInformation };

// How a message box looks; prompts without a window ignore it.
struct PromptStyle {
  std::string_view caption = kPromptCaption;   // title of the box (UTF-8)
  PromptIcon icon = PromptIcon::kExclamation;  // picture beside the text
};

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
  // The same with the box's caption and icon; prompts without a window show the text alone.
  virtual void ShowStyledMessage(std::string_view text, const PromptStyle& /*style*/) {
    ShowMessage(text);
  }
  virtual bool AskStyledYesNo(std::string_view text, const PromptStyle& /*style*/) {
    return AskYesNo(text);
  }
};

// Shows nothing and answers No: for work whose problems come back as its errors (an
// estimate, a picture for the web page).
class SilentPrompt final : public UserPrompt {
 public:
  void ShowMessage(std::string_view) override {}
  bool AskYesNo(std::string_view) override { return false; }
};

// Keeps what is said, to be shown later by the thread that may show it (work on another
// thread never waits for a person); answers No.
class KeptMessages final : public UserPrompt {
 public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  bool AskYesNo(std::string_view text) override {
    messages.emplace_back(text);
    return false;
  }

  std::vector<std::string> messages;  // in the order said (UTF-8)
};

}  // namespace jetdesk
