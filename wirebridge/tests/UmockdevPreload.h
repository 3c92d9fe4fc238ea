#pragma once
// The library's emulated-USB tests run with umockdev's preload, so that libusb sees the
// testbed's /sys and /dev instead of the machine's.

namespace wirebridge::testing {

// Runs this program again with the umockdev preload in front, unless it is already there;
// returns only when it is. Ends the process when it cannot start again.
void EnterMockEnvironment(char** argv);

}  // namespace wirebridge::testing
