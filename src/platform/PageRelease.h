#pragma once
// Handing memory that is still allocated, but whose contents will never be read again,
// back to the system page by page, so that a large buffer being consumed from one end
// does not hold its full size until it is freed.

namespace jetdesk {

// Gives back the whole pages inside [begin, end); their contents read as zero afterwards.
// Bytes in partial pages at either end are kept. Does nothing where unsupported.
void ReleasePages(const void* begin, const void* end);

}  // namespace jetdesk
