#pragma once
// Handing memory that is still allocated, but whose contents will never be read again,
// back to the system page by page, so that a large buffer being consumed from one end
// does not hold its full size until it is freed.

#include <cstddef>

namespace jetdesk {

// The whole pages inside a stretch of memory.
struct WholePages {
  void* first = nullptr;  // start of the first whole page
  size_t bytes = 0;       // bytes of whole pages from there; 0 when there is none
};
WholePages WholePagesInside(const void* begin, const void* end);

// Gives back the whole pages inside [begin, end); their contents read as zero afterwards.
// Bytes in partial pages at either end are kept. Does nothing where unsupported.
void ReleasePages(const void* begin, const void* end);

// Gives the heap's free memory back to the system. The allocator keeps what a job freed
// for later use, so a service idle after a 20 m marker would otherwise go on holding the
// job's peak. Takes a few milliseconds; does nothing where unsupported.
void ReturnFreedMemory();

}  // namespace jetdesk
