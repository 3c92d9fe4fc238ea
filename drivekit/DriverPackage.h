#pragma once
// Which Windows driver package the installer hands to the driver store, and where it lies.
// Windows picks WinUSB for the plotter from one of two packages beside the installer; the
// choice and the path are kept here as plain functions so they stay tested on any system.

#include <string>
#include <string_view>

namespace jetdesk::drivekit {

// A Windows version as the system reports it.
struct WindowsVersion {
  unsigned major = 0;  // major version number (6 for Windows 7 and 8, 10 for Windows 10)
  unsigned minor = 0;  // minor version number (1 for Windows 7, 2 for Windows 8)
};

// The package's INF file relative to the installer's folder: "\win8\usbdrv.inf" for 6.2 and
// every major version above 6, "\win7\usbdrv.inf" for everything else (6.3 included).
std::string_view DriverInfFor(WindowsVersion version);

// The installer's folder: `programPath` cut at its last backslash, without the backslash.
// A path without any backslash gives an empty folder.
std::string ProgramFolder(std::string_view programPath);

// The full path of the INF file to install for the program at `programPath` (a Windows
// path, bytes in the ANSI code page, passed through unchanged).
std::string DriverInfPath(std::string_view programPath, WindowsVersion version);

}  // namespace jetdesk::drivekit
