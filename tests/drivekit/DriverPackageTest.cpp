// The Windows package choice and the INF path beside the installer.

#include "DriverPackage.h"

#include <gtest/gtest.h>

namespace jetdesk::drivekit {
namespace {

TEST(DriverPackage, PackageFollowsWindowsVersion) {
  struct Case {
    WindowsVersion version;
    const char* inf;
  };
  const Case cases[] = {
      {{6, 1}, "\\win7\\usbdrv.inf"},  // Windows 7
      {{6, 2}, "\\win8\\usbdrv.inf"},  // Windows 8
      {{6, 3}, "\\win7\\usbdrv.inf"},  // Windows 8.1 stays on the older package
      {{6, 0}, "\\win7\\usbdrv.inf"}, {{5, 2}, "\\win7\\usbdrv.inf"},
      {{7, 0}, "\\win8\\usbdrv.inf"}, {{10, 0}, "\\win8\\usbdrv.inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DriverInfFor(c.version), c.inf) << c.version.major << "." << c.version.minor;
  }
}

TEST(DriverPackage, InfPathIsTheProgramFolderWithoutItsBackslash) {
  struct Case {
    const char* program;
    WindowsVersion version;
    const char* inf;
  };
  const Case cases[] = {
      {"C:\\Jetdesk\\Drivekit.exe", {6, 1}, "C:\\Jetdesk\\win7\\usbdrv.inf"},
      {"C:\\Program Files (x86)\\Jet desk\\Drivekit.exe",
       {10, 0},
       "C:\\Program Files (x86)\\Jet desk\\win8\\usbdrv.inf"},
      // "安装" in the simplified-Chinese ANSI code page: bytes pass through untouched.
      {"D:\\\xB0\xB2\xD7\xB0\\Drivekit.exe", {6, 2}, "D:\\\xB0\xB2\xD7\xB0\\win8\\usbdrv.inf"},
      {"E:\\Drivekit.exe", {6, 3}, "E:\\win7\\usbdrv.inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(DriverInfPath(c.program, c.version), c.inf);
}

}  // namespace
}  // namespace jetdesk::drivekit
