#include "platform/ParallelHalves.h"

#include <exception>
#include <system_error>
#include <thread>

namespace jetdesk {
namespace {

// Runs one half, keeping what it throws for the caller.
void RunHalf(const std::function<void(int half)>& work, int half, std::exception_ptr& failure) {
  try {
    work(half);
  } catch (...) {
    failure = std::current_exception();
  }
}

}  // namespace

void RunBothHalves(bool parallel, const std::function<void(int half)>& work) {
  std::exception_ptr failures[2];
  std::thread second;
  if (parallel) {
    try {
      second = std::thread([&] { RunHalf(work, 1, failures[1]); });
    } catch (const std::system_error&) {
      // No thread to be had: the second half runs after the first.
    }
  }
  RunHalf(work, 0, failures[0]);
  if (second.joinable()) {
    second.join();
  } else {
    RunHalf(work, 1, failures[1]);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace jetdesk
