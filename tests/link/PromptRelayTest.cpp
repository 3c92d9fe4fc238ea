#include "link/PromptRelay.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace jetdesk {
namespace {

// The showing side: keeps the last request handed over and lets the test wait for it.
struct Shown {
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<PromptRelay::Request> request;

  void Post(const PromptRelay::Request& r) {
    std::lock_guard lock(mutex);
    request = r;
    arrived.notify_all();
  }
  PromptRelay::Request Next() {
    std::unique_lock lock(mutex);
    arrived.wait(lock, [this] { return request.has_value(); });
    PromptRelay::Request r = *request;
    request.reset();
    return r;
  }
};

TEST(PromptRelay, AQuestionWaitsForTheShowingThreadsAnswerOrForClosing) {
  Shown shown;
  PromptRelay relay([&shown](const PromptRelay::Request& r) { shown.Post(r); });

  // Answered: the asking thread gets the answer.
  auto asked = std::async(std::launch::async, [&relay] { return relay.AskYesNo("继续？"); });
  const PromptRelay::Request first = shown.Next();
  EXPECT_TRUE(first.question);
  EXPECT_EQ(first.text, "继续？");
  relay.Answer(first.id + 1, false);  // an answer to another request changes nothing
  relay.Answer(first.id, true);
  EXPECT_TRUE(asked.get());

  // Still open when the program closes: withdrawn, it answers No.
  auto open = std::async(std::launch::async, [&relay] { return relay.AskYesNo("继续？"); });
  const PromptRelay::Request second = shown.Next();
  relay.Withdraw();
  EXPECT_FALSE(open.get());
  relay.Answer(second.id, true);  // too late to matter

  // After closing nothing is shown or waited for.
  EXPECT_FALSE(relay.AskYesNo("继续？"));
  relay.ShowMessage("消息");
  std::lock_guard lock(shown.mutex);
  EXPECT_FALSE(shown.request.has_value());
}

}  // namespace
}  // namespace jetdesk
