/*
 * Picks the driver package's INF by Windows version and joins it to the running program's folder;
 * DriverInfPath chains ProgramFolder and DriverInfFor.
 */
#include "DriverPackage.h"

namespace jetdesk::drivekit {
namespace {

// Windows 8 is version 6.2; its package also serves every later major version.
constexpr WindowsVersion kWindows8 = {6, 2};

constexpr std::string_view kWin7Inf = "\\win7\\usbdrv.inf";
constexpr std::string_view kWin8Inf = "\\win8\\usbdrv.inf";

}  // namespace

std::string_view DriverInfFor(WindowsVersion version) {
  const bool windows8 = version.major == kWindows8.major && version.minor == kWindows8.minor;
  // Example: 6.3 passes neither test and gets the Windows 7 INF, while 10.0 passes the second and
  // gets Windows 8.
  return windows8 || version.major > kWindows8.major ? kWin8Inf : kWin7Inf;
}

std::string ProgramFolder(std::string_view programPath) {
  const size_t lastBackslash = programPath.rfind('\\');
  if (lastBackslash == std::string_view::npos) return {};
  return std::string(programPath.substr(0, lastBackslash));
}

std::string DriverInfPath(std::string_view programPath, WindowsVersion version) {
  return ProgramFolder(programPath).append(DriverInfFor(version));
}

}  // namespace jetdesk::drivekit
