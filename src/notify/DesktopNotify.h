#pragma once
// Desktop notifications: a short message in the desktop's notification area, handed over
// the user's session bus to whatever notification server the desktop runs
// (org.freedesktop.Notifications). A desktop without one simply shows nothing: a
// notification is a courtesy, so every failure is a false with a reason, never a wait
// longer than the time-out and never an exception.

#include <cstdint>
#include <string>
#include <string_view>

namespace jetdesk {

// The name the notification server shows as the sender.
inline constexpr const char* kNotifyAppName = "Jetdesk";
// Longest wait for the bus and the server together, ms.
inline constexpr int32_t kNotifyTimeoutMs = 2000;

// One notification.
struct DesktopNotification {
  std::string summary;  // the headline, one line
  std::string body;     // the text under it, plain (escaped for the server); may be empty
  bool error = false;   // something went wrong: shown as urgent, with an error icon
};

// The session bus's address: $DBUS_SESSION_BUS_ADDRESS, else the bus socket in
// $XDG_RUNTIME_DIR when there is one; empty when there is no session bus. Never starts a
// bus.
std::string SessionBusAddress();

// Shows `notification` through the session bus's notification server. True when the
// server took it; false with `reason` (in words, for a log) when there is no session bus,
// it cannot be reached, no notification server is on it, the server refused, or no
// answer came within `timeoutMs`. Texts that are not valid UTF-8 are mended, not refused.
// Blocks the calling thread for at most about `timeoutMs`.
bool NotifyDesktop(const DesktopNotification& notification, std::string& reason,
                   int32_t timeoutMs = kNotifyTimeoutMs);

}  // namespace jetdesk
