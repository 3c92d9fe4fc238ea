#include "sim/VirtualPlotter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "link/FramePackets.h"
#include "sim/TransferDecoding.h"

namespace jetdesk {
namespace {

// Status byte of every reply while the pause is acknowledged and not yet resumed.
constexpr uint8_t kStatusPaused = 1;
// Frames' worth of raster data held before a checksum request at most.
constexpr size_t kHeldFrames = 2;

// Flips a few bits of the word `at` picks (modulo the size) in `words`, not empty.
void DamageWord(std::vector<uint16_t>& words, uint32_t at) {
  uint16_t& word = words[at % words.size()];
  word = static_cast<uint16_t>(word ^ 0x0101);
}

std::vector<uint16_t> WordsOf(const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> words(bytes.size() / 2);
  for (size_t i = 0; i < words.size(); ++i) words[i] = ReadLe16(&bytes[2 * i]);
  return words;
}

}  // namespace

VirtualPlotter::VirtualPlotter(Clock& clock, const VirtualPlotterOptions& options)
    : clock_(clock),
      options_(options),
      paper_(std::make_shared<Paper>(layout_, options.keepPaper)),
      dice_(options.faults.seed) {}

// --- The seam ---------------------------------------------------------------------

int32_t VirtualPlotter::VenderRead(uint8_t* value) {
  std::lock_guard lock(mutex_);
  if (Vanished() || value == nullptr) return -1;
  *value = kPresenceAnswer;
  return 0;
}

int32_t VirtualPlotter::VenderScanOrPrint(int32_t, int32_t announcedLength) {
  std::lock_guard lock(mutex_);
  if (Vanished()) return -1;
  announced_ = announcedLength & kAnnouncementMask;
  return 0;
}

int32_t VirtualPlotter::WriteData(int32_t pipe, const uint8_t* buffer, int32_t length, int32_t) {
  uint32_t holdMs = 0;
  const int32_t result = TakeWrite(pipe, buffer, length, holdMs);
  // A slow pipe holds the caller, not the plotter.
  if (holdMs > 0) clock_.SleepMs(holdMs);
  return result;
}

int32_t VirtualPlotter::TakeWrite(int32_t pipe, const uint8_t* buffer, int32_t length,
                                  uint32_t& holdMs) {
  holdMs = 0;
  std::lock_guard lock(mutex_);
  if (Vanished() || buffer == nullptr || length < 0) return -1;
  if (pipe == kCommandPipe) {
    TakeAnnouncement(length, "command");
    if (length == kPlotterCommandBytes) {
      HandleCommand(buffer);
    } else {
      ProtocolError("command packet of " + std::to_string(length) + " bytes");
    }
    return 0;
  }
  if (pipe != kRasterPipe) return -1;
  TakeAnnouncement(length, "raster packet");
  ++counters_.rasterPackets;
  ReceiveRaster(buffer, length);
  holdMs = options_.faults.slowPacketMs;
  return 0;
}

int32_t VirtualPlotter::ReadData(int32_t pipe, uint8_t* buffer, int32_t length, int32_t timeoutMs) {
  {
    std::lock_guard lock(mutex_);
    if (Vanished() || buffer == nullptr || pipe != kReplyPipe || length < 0) return -1;
    TakeAnnouncement(length, "reply read");
    if (reply_) {
      const auto bytes = std::min(length, kPlotterReplyBytes);
      if (Roll(options_.faults.notReadyRate)) {
        ++counters_.notReadyReplies;
        std::memset(buffer, 0, static_cast<size_t>(bytes));
        if (bytes > 0) buffer[kReplyCodeByte] = kReplyUnready;
        return bytes;
      }
      std::memcpy(buffer, reply_->data(), static_cast<size_t>(bytes));
      const bool acceptAnswer = (*reply_)[kReplyCodeByte] == kCmdFrameAccepted + 1;
      reply_.reset();
      if (acceptAnswer && unplugArmed_) {
        unplugArmed_ = false;
        ++counters_.unplugs;
        backAtMs_ = clock_.NowMs() + options_.faults.unplugMs;
        if (options_.onNews) options_.onNews();
      }
      return bytes;
    }
  }
  // Nothing to say: the read times out.
  clock_.SleepMs(static_cast<uint32_t>(std::max(timeoutMs, 0)));
  return 0;
}

// --- Public controls --------------------------------------------------------------

void VirtualPlotter::Unplug(uint32_t ms) {
  std::lock_guard lock(mutex_);
  ++counters_.unplugs;
  backAtMs_ = clock_.NowMs() + ms;
  if (options_.onNews) options_.onNews();
}

uint64_t VirtualPlotter::BackAtMs() const {
  std::lock_guard lock(mutex_);
  return backAtMs_;
}

void VirtualPlotter::FinishOpenJob() {
  std::lock_guard lock(mutex_);
  if (inJob_) EndJob(false);
}

std::vector<FinishedJob> VirtualPlotter::TakeFinishedJobs() {
  std::lock_guard lock(mutex_);
  return std::exchange(finished_, {});
}

PlotterCounters VirtualPlotter::Counters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

std::vector<uint8_t> VirtualPlotter::PaperBits() const {
  std::lock_guard lock(mutex_);
  return paper_->Bits();
}

int64_t VirtualPlotter::PaperRows() const {
  std::lock_guard lock(mutex_);
  return paper_->Rows();
}

uint64_t VirtualPlotter::PaperDigest() const {
  std::lock_guard lock(mutex_);
  return paper_->Digest();
}

int32_t VirtualPlotter::PaperWidth() const {
  std::lock_guard lock(mutex_);
  return paper_->Setup().Width();
}

bool VirtualPlotter::WritePaperPng(const std::string& path, std::string& error) const {
  std::lock_guard lock(mutex_);
  return paper_->WritePng(path, error);
}

// --- Helpers ----------------------------------------------------------------------

bool VirtualPlotter::Vanished() {
  return clock_.NowMs() < backAtMs_;
}

bool VirtualPlotter::TakeAnnouncement(int32_t length, const char* what) {
  const int32_t announced = std::exchange(announced_, -1);
  if (announced == (length & kAnnouncementMask)) return true;
  ProtocolError(std::string(what) + " of " + std::to_string(length) + " bytes " +
                (announced < 0 ? "not announced" : "announced as " + std::to_string(announced)));
  return false;
}

void VirtualPlotter::ProtocolError(std::string what) {
  ++counters_.protocolErrors;
  counters_.lastProtocolError = std::move(what);
}

bool VirtualPlotter::Roll(double chance) {
  if (chance <= 0) return false;
  // 32 random bits against the chance scaled to the same range.
  constexpr double kRange = 4294967296.0;
  return static_cast<double>(dice_()) < chance * kRange;
}

VirtualPlotter::Reply& VirtualPlotter::Answer(uint8_t code) {
  Reply& reply = reply_.emplace();
  reply[kReplyCodeByte] = code;
  reply[kReplyStatusByte] = paused_ ? kStatusPaused : 0;
  // Raster position: frames accepted and rows printed (low 16 bits).
  WriteLe16(reply.data() + kReplyRasterXByte, static_cast<uint32_t>(counters_.framesAccepted));
  WriteLe16(reply.data() + kReplyRasterYByte, static_cast<uint32_t>(paper_->Rows()));
  return reply;
}

// --- Commands ---------------------------------------------------------------------

void VirtualPlotter::HandleCommand(const uint8_t* packet) {
  if (!IsWellFormedCommand(packet)) {
    ProtocolError("malformed command packet");
    return;
  }
  const uint8_t code = packet[kCommandCodeByte];
  counters_.commands.push_back(code);
  // A new command replaces an answer nobody read.
  reply_.reset();
  if (IsParameterCommand(code)) {
    TakeParameter(code, packet);
    Answer(static_cast<uint8_t>(code + 1));
  } else if (!HandleJobCommand(code, packet) && !HandleHandshake(code)) {
    ProtocolError("unknown command " + std::to_string(code));
  }
}

bool VirtualPlotter::HandleJobCommand(uint8_t code, const uint8_t* packet) {
  switch (code) {
    case kCmdLockedStart:
      // A new job is locked in: one still open was never closed.
      if (inJob_) EndJob(false);
      Answer(static_cast<uint8_t>(code + 1));
      return true;
    case kCmdJobStart:
      StartJob(packet[kCommandArgBByte]);
      Answer(static_cast<uint8_t>(code + 1));
      return true;
    case kCmdPageStart:
      compressed_ = packet[kCommandArgAByte] == kCompressedPages;
      raster_.clear();
      Answer(static_cast<uint8_t>(code + 1));
      return true;
    case kCmdChecksumReport:
      ReportChecksum();
      return true;
    case kCmdFrameAccepted:
      AcceptFrame();
      Answer(static_cast<uint8_t>(code + 1));
      return true;
    case kCmdDiscardFrame:
      DiscardFrame();
      Answer(static_cast<uint8_t>(code + 1));
      return true;
    case kCmdStatus:
      if (inJob_) EndJob(true);
      preparingFrame_ = false;
      pending_ = Pending::kNone;
      Answer(static_cast<uint8_t>(code + 1));
      return true;
    default:
      return false;
  }
}

// Acknowledgements of what a poll raised; each is answered by its own code (the release
// by 37) and may be repeated when its answer went missing.
bool VirtualPlotter::HandleHandshake(uint8_t code) {
  switch (code) {
    case kCmdPoll:
      if (preparingFrame_) ++pollsWhilePreparing_;
      AnswerPoll();
      return true;
    case kCmdAckRequest:
      if (pending_ == Pending::kFrame) pending_ = Pending::kNone;
      // The host builds the frame now; its polls are counted until the frame arrives.
      preparingFrame_ = true;
      pollsWhilePreparing_ = 0;
      Answer(code);
      return true;
    case kCmdAckPause:
      if (pending_ == Pending::kPause) {
        pending_ = Pending::kNone;
        paused_ = true;
        resumeAtMs_ = clock_.NowMs() + kResumeAfterMs;
        ++counters_.pauses;
      }
      Answer(code);
      return true;
    case kCmdAckResume:
      if (pending_ == Pending::kResume) {
        paused_ = false;
        ++counters_.resumes;
        pending_ = Pending::kFrame;  // the request the pause held back
      }
      Answer(code);
      return true;
    case kCmdAckEnd:
      if (pending_ == Pending::kEnd) {
        pending_ = Pending::kNone;
        ++counters_.endsRaised;
      }
      Answer(code);
      return true;
    case kCmdRelease:
      Answer(static_cast<uint8_t>(code + 1));
      return true;
    case kCmdKey:
      return true;  // moves the carriage; nothing to answer
    default:
      return false;
  }
}

bool VirtualPlotter::TakeParameter(uint8_t code, const uint8_t* packet) {
  // The layout's values come in the word form: a little-endian 16-bit value.
  const int32_t value = ReadLe16(packet + kCommandArgAByte);
  switch (code) {
    case kCmdStartColumn:
      wire_.startColumn = value;
      return true;
    case kCmdEndColumn:
      wire_.endColumn = value;
      return true;
    case kCmdPaperStep:
      wire_.paperStep = value;
      return true;
    case kCmdResolution:
      wire_.resolution = value;
      return true;
    default:
      return false;  // motor, speed and factory values move nothing on the paper
  }
}

void VirtualPlotter::StartJob(uint8_t cartridgeMode) {
  // The start is repeated until its answer arrives; only the first one starts the job.
  if (inJob_) return;
  wire_.cartridgeMode = cartridgeMode;
  inJob_ = true;
  ++counters_.jobsStarted;
  job_ = JobReport{};
  job_.number = counters_.jobsStarted;
  layout_ = PaperSetup{};
  // A job that cannot be laid out prints nothing; its note says why.
  if (!LearnLayout(options_.settings, wire_, layout_, job_.note)) layout_ = PaperSetup{};
  job_.columns = layout_.columns;
  job_.cartridges = layout_.cartridges;
  job_.resolution = wire_.resolution;
  paper_ = std::make_shared<Paper>(layout_, options_.keepPaper);
  frameOfJob_ = 0;
  discardsOfJob_ = 0;
  preparingFrame_ = false;
  raster_.clear();
  hasChecked_ = false;
  paused_ = false;
  RequestFrame(kRequestStartOfPage, 0);
}

void VirtualPlotter::EndJob(bool closed) {
  inJob_ = false;
  if (closed) ++counters_.jobsClosed;
  job_.frames = frameOfJob_;
  job_.resends = discardsOfJob_;
  job_.closed = closed;
  // A real plotter's memory is not the PC's: between jobs this one holds only its paper.
  std::vector<uint8_t>().swap(raster_);
  std::vector<uint16_t>().swap(checked_);
  hasChecked_ = false;
  if (options_.keepFinishedJobs) finished_.push_back({job_, paper_});
  if (options_.onNews) options_.onNews();
}

void VirtualPlotter::RequestFrame(uint8_t flag, uint16_t index) {
  pending_ = Pending::kFrame;
  requestFlag_ = flag;
  requestIndex_ = index;
}

void VirtualPlotter::AnswerPoll() {
  if (paused_ && pending_ == Pending::kNone && clock_.NowMs() >= resumeAtMs_) {
    pending_ = Pending::kResume;
  }
  switch (pending_) {
    case Pending::kFrame: {
      Reply& reply = Answer(kReplyFrameRequest);
      WriteLe16(reply.data() + kRequestIndexByte, requestIndex_);
      reply[kRequestFlagByte] = requestFlag_;
      break;
    }
    case Pending::kEnd:
      Answer(kReplyControllerEnds);
      break;
    case Pending::kPause:
      Answer(kReplyPauseRequest);
      break;
    case Pending::kResume:
      Answer(kReplyResumeRequest);
      break;
    case Pending::kNone:
      Answer(kReplyIdle);
      break;
  }
}

// --- Frames -----------------------------------------------------------------------

void VirtualPlotter::ReceiveRaster(const uint8_t* buffer, int32_t length) {
  if (preparingFrame_) {
    preparingFrame_ = false;
    counters_.preparationPolls += pollsWhilePreparing_;
  }
  // The longest frame: a whole one, or a compressed one padded to two of the largest
  // packets (the host counts that padding in words).
  const size_t frameWords = static_cast<size_t>(std::max(layout_.firingWords, 0));
  const size_t longestWords = std::max(frameWords, 2 * static_cast<size_t>(kMaxPacketBytes));
  const size_t limitBytes = kHeldFrames * longestWords * sizeof(uint16_t);
  if (raster_.size() + static_cast<size_t>(length) > limitBytes) {
    ProtocolError("raster data beyond two frames without a checksum request");
    return;
  }
  raster_.insert(raster_.end(), buffer, buffer + length);
}

void VirtualPlotter::ReportChecksum() {
  // A repeated request (its answer went missing) reports the same frame again.
  if (!raster_.empty()) {
    checked_ = WordsOf(raster_);
    raster_.clear();
    hasChecked_ = true;
    ++counters_.checksumReports;
    const FaultPlan& faults = options_.faults;
    const int32_t transfer = transfers_++;
    if (transfer < faults.wireFrames && !checked_.empty()) {
      ++counters_.wireDamagedFrames;
      // One word damaged on the cable: what the DMA sums and what lands in memory alike.
      DamageWord(checked_, dice_());
    }
    dmaCode_ = FrameChecksum(checked_.data(), static_cast<int32_t>(checked_.size()));
    const bool corrupt = transfer < faults.corruptFrames || Roll(faults.corruptRate);
    if (corrupt && !checked_.empty()) {
      ++counters_.corruptedFrames;
      // One word damaged on its way into memory.
      DamageWord(checked_, dice_());
    }
    dramCode_ = FrameChecksum(checked_.data(), static_cast<int32_t>(checked_.size()));
  }
  Reply& reply = Answer(kReplyChecksum);
  WriteLe32(reply.data() + kDmaCodeByte, dmaCode_);
  WriteLe32(reply.data() + kDramCodeByte, dramCode_);
}

void VirtualPlotter::AcceptFrame() {
  // A repeated accept (its answer went missing) must not print the frame twice, and
  // outside a job there is no paper to print on.
  if (!hasChecked_ || !inJob_) return;
  hasChecked_ = false;
  const int32_t frameWords = layout_.firingWords;
  // A page announced as compressed may still carry whole frames when compression did not
  // pay; those arrive at exactly the frame's size.
  const bool compressed =
      compressed_ && checked_.size() != static_cast<size_t>(std::max(frameWords, 0));
  paper_->LayFrame(UndoTransfer(checked_, compressed, frameWords), wire_.cartridgeMode);
  ++counters_.framesAccepted;
  AfterAccepted(frameOfJob_++);
}

void VirtualPlotter::AfterAccepted(int32_t frame) {
  const FaultPlan& faults = options_.faults;
  // The next frame is counted after the leader (frame 0).
  RequestFrame(kRequestNextFrame, static_cast<uint16_t>(frame));
  // Faults after a frame play in the first job only.
  if (job_.number != 1) return;
  if (faults.unplugMs > 0 && frame == faults.unplugAfterFrame) unplugArmed_ = true;
  if (frame == faults.endAfterFrame) {
    pending_ = Pending::kEnd;
  } else if (frame == faults.pauseAfterFrame) {
    pending_ = Pending::kPause;
  }
}

void VirtualPlotter::DiscardFrame() {
  raster_.clear();
  if (!hasChecked_) return;
  hasChecked_ = false;
  ++counters_.framesDiscarded;
  ++discardsOfJob_;
  // Asks for the same frame again.
  pending_ = Pending::kFrame;
}

}  // namespace jetdesk
