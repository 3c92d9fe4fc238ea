/*
 * Converts each JobResult to the text the journal stores and back. Both directions search the same
 * five-entry table, so they always agree; a value or text that is not in it gives an empty view or
 * nothing.
 */
#include "journal/JobRecord.h"

namespace jetdesk {
namespace {

struct NamedResult {
  JobResult result;
  std::string_view name;
};

// These names must match the result column's CHECK list in the schema exactly, or storing that
// result is refused.
constexpr std::array<NamedResult, 5> kResultNames = {{
    {JobResult::kCompleted, "completed"},
    {JobResult::kCancelled, "cancelled"},
    {JobResult::kControllerEnded, "controller-ended"},
    {JobResult::kLinkLost, "link-lost"},
    {JobResult::kAbandoned, "abandoned"},
}};

}  // namespace

std::string_view JobResultName(JobResult result) {
  for (const NamedResult& named : kResultNames) {
    if (named.result == result) return named.name;
  }
  return {};
}

std::optional<JobResult> JobResultNamed(std::string_view name) {
  for (const NamedResult& named : kResultNames) {
    if (named.name == name) return named.result;
  }
  return std::nullopt;
}

}  // namespace jetdesk
