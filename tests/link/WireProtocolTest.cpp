#include "link/WireProtocol.h"

#include <gtest/gtest.h>

namespace jetdesk {
namespace {

// The plotter throws away a packet whose framing is off, so the check must look at the
// two lead bytes and the tail and at nothing the values can change.
TEST(CommandPacket, OnlyTheLeadBytesAndTheTailMakeItWellFormed) {
  for (const bool compress : {false, true}) {
    const auto built = BuildCommandPacket(kCmdPageStart, -1, -1, -1, -1, compress);
    EXPECT_TRUE(IsWellFormedCommand(built.data()));
    for (size_t at = 0; at < built.size(); ++at) {
      auto packet = built;
      packet[at] = static_cast<uint8_t>(packet[at] ^ 0x81);
      const bool framing = at < 2 || at >= 7;
      EXPECT_EQ(IsWellFormedCommand(packet.data()), !framing) << "byte " << at;
    }
  }
}

}  // namespace
}  // namespace jetdesk
