#pragma once
// A notification server on a bus of the test's own: it takes the name
// org.freedesktop.Notifications and records every Notify it is sent, answering each or,
// when told to, none.

#include <gio/gio.h>

#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jetdesk::test {

// One Notify call as the server received it.
struct ReceivedNotification {
  std::string appName;  // the sender's name
  std::string icon;     // icon name
  std::string summary;  // the headline
  std::string body;     // the text under it
  int urgency = -1;     // the urgency hint; -1 when none came
};

class FakeNotificationServer {
 public:
  // On the bus at `address`; `answers` false leaves every call unanswered.
  FakeNotificationServer(const std::string& address, bool answers);
  ~FakeNotificationServer();
  FakeNotificationServer(const FakeNotificationServer&) = delete;
  FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

  // Whether it owns the name and listens.
  bool Listening() const { return listening_; }
  std::vector<ReceivedNotification> Received() const;

 private:
  void Serve(const std::string& address);
  static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer self);

  bool answers_;
  GMainContext* context_ = g_main_context_new();
  GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
  GDBusConnection* connection_ = nullptr;  // used on the server's thread only
  bool listening_ = false;                 // set before the thread signals it is ready
  mutable std::mutex mutex_;               // guards received_ and unanswered_
  std::vector<ReceivedNotification> received_;
  std::vector<GDBusMethodInvocation*> unanswered_;  // calls left waiting, answered at the end
  std::promise<void> ready_;                        // the thread has connected, or failed to
  std::thread thread_;
};

}  // namespace jetdesk::test
