#pragma once
// A UserPrompt for a worker thread whose messages are shown by another thread (the
// window's): each message or question is handed to `post`, and the asking thread waits
// until the showing thread answers it, or until the prompt is withdrawn because the
// program is closing. A withdrawn question counts as No, so a closing program never
// waits on an open message box.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Mutex.h"
#include "platform/UserPrompt.h"

namespace jetdesk {

class PromptRelay final : public UserPrompt {
 public:
  // What the showing thread is handed: the text, whether it is a yes/no question, and
  // the number to answer it by.
  struct Request {
    std::string text;  // the message or question (UTF-8)
    bool question;     // true: ask yes/no; false: show and acknowledge
    uint64_t id;       // pass to Answer
  };
  // `post` is called on the asking thread and must not block (queue the request).
  explicit PromptRelay(std::function<void(const Request&)> post);

  void ShowMessage(std::string_view text) override;
  bool AskYesNo(std::string_view text) override;
  // Ends every open request now (questions answer No) and makes later ones return at
  // once. From any thread.
  void Withdraw() override;

  // The showing thread's answer to request `id` (ignored for a request no longer open).
  void Answer(uint64_t id, bool yes);

 private:
  bool Wait(std::string_view text, bool question) EXCLUDES(mutex_);

  std::function<void(const Request&)> post_;   // hands a request to the showing thread
  Mutex mutex_;                                // guards the fields below
  ConditionVariable answered_;                 // signalled on Answer and Withdraw
  bool withdrawn_ GUARDED_BY(mutex_) = false;  // the program is closing
  uint64_t nextId_ GUARDED_BY(mutex_) = 1;     // id of the next request
  uint64_t openId_ GUARDED_BY(mutex_) = 0;     // id of the open request; 0 none
  bool reply_ GUARDED_BY(mutex_) = false;      // the answer to the open request
  bool replied_ GUARDED_BY(mutex_) = false;    // the open request was answered
};

}  // namespace jetdesk
