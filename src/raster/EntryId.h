#pragma once
// Names one entry of the print queue. A prepared job carries the id of the entry it
// prints, so the print thread's word about that job (its end, a cancel) names the entry
// and never has to be matched up by file name or by which row happens to be printing.

#include <cstdint>

namespace jetdesk {

// Never reused while the program runs.
enum class EntryId : uint64_t {
  kNone = 0,               // no entry (nothing selected; a job printed outside the queue)
  kUnlisted = UINT64_MAX,  // a row that is not there (a selection past the end)
};

}  // namespace jetdesk
