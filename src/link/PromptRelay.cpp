/*
 * Turns each ShowMessage or AskYesNo into a numbered request handed to post_, then blocks the
 * asking thread until Answer with that number or Withdraw wakes it through answered_. Both public
 * calls share Wait, which returns the answer.
 */
#include "link/PromptRelay.h"

#include <utility>

namespace jetdesk {

PromptRelay::PromptRelay(std::function<void(const Request&)> post) : post_(std::move(post)) {}

void PromptRelay::ShowMessage(std::string_view text) {
  Wait(text, false);
}

bool PromptRelay::AskYesNo(std::string_view text) {
  return Wait(text, true);
}

bool PromptRelay::Wait(std::string_view text, bool question) {
  uint64_t id = 0;
  {
    MutexLock lock(mutex_);
    // After Withdraw no request is posted or numbered, so the caller gets No without waiting.
    if (withdrawn_) return false;
    id = nextId_++;
    openId_ = id;
    replied_ = false;
  }
  // Posted outside the lock: the showing thread may answer before post returns.
  if (post_) post_(Request{std::string(text), question, id});
  MutexLock lock(mutex_);
  while (!withdrawn_ && !replied_) answered_.wait(lock);
  // A wake by Withdraw before any answer yields false; ShowMessage discards the result.
  const bool yes = replied_ && reply_;
  openId_ = 0;
  return yes;
}

void PromptRelay::Withdraw() {
  {
    MutexLock lock(mutex_);
    withdrawn_ = true;
  }
  answered_.notify_all();
}

void PromptRelay::Answer(uint64_t id, bool yes) {
  {
    MutexLock lock(mutex_);
    // nextId_ starts at 1, so id 0 is never issued. Answers to a finished request are dropped
    // because openId_ then holds 0 or a newer id.
    if (id == 0 || id != openId_) return;
    reply_ = yes;
    replied_ = true;
  }
  answered_.notify_all();
}

}  // namespace jetdesk
