#pragma once
// Bytes from the system's random source, for secrets such as the web page's token.

#include <cstdint>
#include <span>

namespace jetdesk {

// Fills `bytes` from the kernel's random source (getrandom), waiting until it is seeded.
// False when it cannot (the bytes are then not to be used).
bool SystemRandomBytes(std::span<uint8_t> bytes);

}  // namespace jetdesk
