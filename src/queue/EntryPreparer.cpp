/*
 * Runs a job preparation either inline or on a serial worker, and hands the single result back
 * under a mutex. The busy flag stays set from Start until TakeFinished returns a result, so Idle
 * is false while a result waits to be taken.
 */
#include "queue/EntryPreparer.h"

#include <utility>

namespace jetdesk {
namespace {

// Keeps what preparing says for the queue to show later. Preparing only informs; it never
// asks.
class KeptMessages final : public UserPrompt {
 public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  // A question is recorded like a message and answered no.
  bool AskYesNo(std::string_view text) override {
    messages.emplace_back(text);
    return false;
  }

  std::vector<std::string> messages;  // in the order said
};

}  // namespace

EntryPreparer::EntryPreparer(Clock& clock, GlyphSource& glyphs) : clock_(clock), glyphs_(glyphs) {}

void EntryPreparer::Start(EntryPreparationRequest request) {
  {
    MutexLock lock(mutex_);
    busy_ = true;
    // Start drops any result not yet taken, so only the newest start's result is kept.
    finished_.reset();
  }
  // The request moves into the task; preparing runs outside the lock, and only storing the result
  // takes it.
  auto prepare = [this, request = std::move(request)] {
    EntryPreparation prepared = Prepare(request);
    MutexLock lock(mutex_);
    finished_ = std::move(prepared);
  };
  if (mode_ == PreparationMode::kInline) {
    prepare();
  } else {
    worker_.Post(std::move(prepare));
  }
}

bool EntryPreparer::Idle() const {
  MutexLock lock(mutex_);
  return !busy_;
}

std::optional<EntryPreparation> EntryPreparer::TakeFinished() {
  MutexLock lock(mutex_);
  if (!finished_) return std::nullopt;
  // busy_ is cleared only when a result exists, so a call made while preparing changes nothing.
  busy_ = false;
  return std::exchange(finished_, std::nullopt);
}

EntryPreparation EntryPreparer::Prepare(const EntryPreparationRequest& request) {
  KeptMessages said;
  const PreparationServices services{clock_, glyphs_, said};
  EntryPreparation out;
  out.id = request.id;
  out.entry = request.entry;
  const std::string& path = request.entry.path;
  out.readFrom = IdentityOf(path);
  out.job = PrepareJob(path, request.entry.startCm, request.config, services, request.limits);
  // Identities are compared from before and after preparing; equal ones, both absent included,
  // mark the file unchanged.
  out.unchanged = IdentityOf(path) == out.readFrom;
  // A preview is made only for a job read from a file that stayed the same.
  if (out.job.job && out.unchanged) {
    out.preview =
        PreviewFile(path, request.entry.startCm, true, request.config, services, request.limits);
  }
  out.messages = std::move(said.messages);
  return out;
}

}  // namespace jetdesk
