/*
 * Turns a text of comma-separated kind=value items into a FaultPlan. Each item is checked and
 * applied to a local plan that starts from the defaults. The caller's plan is replaced only when
 * every item is accepted, so any error leaves it as it was. A kind may appear only once, and each
 * kind has its own value check.
 */
#include "sim/FaultPlan.h"

#include <charconv>
#include <cmath>
#include <set>

namespace jetdesk {
namespace {

constexpr double kMsPerSecond = 1000.0;
// Longest unplug, seconds: a day is more than any test or demonstration needs.
constexpr double kMaxUnplugSeconds = 86400.0;

// The whole text must be consumed, so trailing characters fail. A leading '+' or blank fails, and
// so does a value outside Int's range. A minus sign fails for the unsigned fields slow and seed.
template <typename Int>
bool ParseInt(std::string_view text, Int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// Besides parse errors and leftover text, this also rejects inf and nan, which from_chars can
// produce.
bool ParseReal(std::string_view text, double& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

bool ParseChance(std::string_view text, double& value) {
  return ParseReal(text, value) && value >= 0 && value <= 1;
}

bool ParseFrame(std::string_view text, int32_t& frame) {
  return ParseInt(text, frame) && frame >= 0;
}

bool ParseUnplug(std::string_view text, FaultPlan& plan) {
  const size_t at = text.find('@');
  if (at == std::string_view::npos) return false;
  double seconds = 0;
  if (!ParseReal(text.substr(0, at), seconds) || seconds <= 0 || seconds > kMaxUnplugSeconds) {
    return false;
  }
  if (!ParseFrame(text.substr(at + 1), plan.unplugAfterFrame)) return false;
  // At most 86400 s gives 86,400,000 ms, which fits uint32_t. For example, "1.5@2" gives 1500 ms
  // after frame 2.
  plan.unplugMs = static_cast<uint32_t>(std::lround(seconds * kMsPerSecond));
  return true;
}

// Applies one kind=value to `plan`; false when the kind is unknown or the value bad.
bool ApplyFault(std::string_view kind, std::string_view value, FaultPlan& plan, bool& known) {
  // Set before matching, so a recognised kind with a bad value reports a bad value rather than an
  // unknown kind.
  known = true;
  if (kind == "corrupt") return ParseInt(value, plan.corruptFrames) && plan.corruptFrames >= 0;
  if (kind == "wire") return ParseInt(value, plan.wireFrames) && plan.wireFrames >= 0;
  if (kind == "corrupt-rate") return ParseChance(value, plan.corruptRate);
  if (kind == "notready") return ParseChance(value, plan.notReadyRate);
  if (kind == "unplug") return ParseUnplug(value, plan);
  if (kind == "pause") return ParseFrame(value, plan.pauseAfterFrame);
  if (kind == "end") return ParseFrame(value, plan.endAfterFrame);
  if (kind == "slow") return ParseInt(value, plan.slowPacketMs);
  if (kind == "seed") return ParseInt(value, plan.seed);
  known = false;
  return false;
}

}  // namespace

bool ParseFaultPlan(std::string_view text, FaultPlan& plan, std::string& error) {
  FaultPlan parsed;
  std::set<std::string_view> seen;
  // Every item between commas counts, so a stray comma is an item without a value.
  for (bool more = !text.empty(); more;) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // A trailing comma leaves one more, empty item, which then fails for having no '='.
    more = comma != std::string_view::npos;
    if (more) text.remove_prefix(comma + 1);
    const size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
      error = "fault \"" + std::string(item) + "\" has no value (kind=value)";
      return false;
    }
    const std::string_view kind = item.substr(0, equals);
    const std::string_view value = item.substr(equals + 1);
    // The set holds views into the caller's text, which outlives the loop. It compares whole
    // kinds, so "corrupt" and "corrupt-rate" do not clash.
    if (!seen.insert(kind).second) {
      error = "fault \"" + std::string(kind) + "\" given twice";
      return false;
    }
    bool known = false;
    if (!ApplyFault(kind, value, parsed, known)) {
      error = known ? "fault \"" + std::string(kind) + "\" has a bad value \"" +
                          std::string(value) + "\""
                    : "unknown fault \"" + std::string(kind) + "\"";
      return false;
    }
  }
  plan = parsed;
  return true;
}

}  // namespace jetdesk
