#pragma once
// Asking the system to back a large buffer that is about to be filled with large pages,
// so that filling it takes one page fault per 2 MiB instead of one per 4 KiB.

namespace jetdesk {

// Advises large pages for the whole large-page-sized stretches inside [begin, end); the
// pages come only as they are first written, so untouched room still costs nothing.
// Does nothing where unsupported.
void AdviseLargePages(const void* begin, const void* end);

}  // namespace jetdesk
