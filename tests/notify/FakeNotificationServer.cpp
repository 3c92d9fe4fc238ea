/*
 * Fake desktop notification service for tests. The constructor starts a thread that connects to
 * the given bus, registers the Notifications object, requests the well-known name and then runs
 * its own main loop; it returns only after that setup has finished, so Listening is valid at once.
 * Each Notify call is unpacked into received_ under mutex_ and is either answered with a fixed id
 * or held in unanswered_. The destructor quits the loop and joins the thread, which fails the held
 * calls, closes the connection and drains pending events.
 */
#include "FakeNotificationServer.h"

#include <future>

namespace jetdesk::test {
namespace {

// Introspection data for registering the object: one Notify method with the spec's eight inputs
// (app name, replaced id, icon, summary, body, actions, hints, expiry) and a returned id.
constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'>"
    "<arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='as' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/>"
    "</method></interface></node>";
// RequestName's answer when the name is ours.
constexpr guint32 kPrimaryOwner = 1;
// The id the server gives each notification.
constexpr guint32 kNotificationId = 7;

// Strings read with &s point into parameters and are copied into the result before it goes out of
// scope; @ hands back new references to actions and hints, which is why both are unreffed.
ReceivedNotification Unpack(GVariant* parameters) {
  const gchar* appName = nullptr;
  guint32 replaces = 0;
  const gchar* icon = nullptr;
  const gchar* summary = nullptr;
  const gchar* body = nullptr;
  GVariant* actions = nullptr;
  GVariant* hints = nullptr;
  gint32 expiry = 0;
  g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &appName, &replaces, &icon, &summary, &body,
                &actions, &hints, &expiry);
  // Urgency stays -1 when the hints hold no urgency byte, so a missing hint can be told apart from
  // 0.
  ReceivedNotification received{appName, icon, summary, body, -1};
  guchar urgency = 0;
  if (g_variant_lookup(hints, "urgency", "y", &urgency)) received.urgency = urgency;
  g_variant_unref(actions);
  g_variant_unref(hints);
  return received;
}

}  // namespace

FakeNotificationServer::FakeNotificationServer(const std::string& address, bool answers)
    : answers_(answers) {
  std::future<void> ready = ready_.get_future();
  thread_ = std::thread([this, address] {
    g_main_context_push_thread_default(context_);
    Serve(address);
    // The promise is set whether or not Serve succeeded, so the constructor never blocks on a
    // failed setup.
    ready_.set_value();
    // The loop runs only when the name is owned; otherwise the thread goes straight on to cleanup.
    if (listening_) g_main_loop_run(loop_);
    std::lock_guard lock(mutex_);
    // Held calls get an error reply so that their clients stop waiting; returning an invocation
    // consumes it, so the list is cleared afterwards.
    for (GDBusMethodInvocation* invocation : unanswered_) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.example.Gone", "gone");
    }
    unanswered_.clear();
    if (connection_ != nullptr) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    // Non-blocking iterations dispatch whatever the close left queued, while the context is still
    // the thread's default.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
  });
  ready.wait();
}

FakeNotificationServer::~FakeNotificationServer() {
  // The loop and context are released only after join, because the thread uses them until it ends.
  g_main_loop_quit(loop_);
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void FakeNotificationServer::Serve(const std::string& address) {
  // MESSAGE_BUS_CONNECTION makes the connection register with the bus daemon, which RequestName
  // requires.
  connection_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (connection_ == nullptr) return;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  const GDBusInterfaceVTable vtable{&FakeNotificationServer::OnCall, nullptr, nullptr, {}};
  const guint registration =
      g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                        node->interfaces[0], &vtable, this, nullptr, nullptr);
  g_dbus_node_info_unref(node);
  // A failed registration leaves listening_ unset, so the thread skips the main loop.
  if (registration == 0) return;
  // Flags 0 ask for the name without replacing another owner; a reply other than primary owner
  // means another process holds the name.
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 0U),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply == nullptr) return;
  guint32 owner = 0;
  g_variant_get(reply, "(u)", &owner);
  g_variant_unref(reply);
  listening_ = owner == kPrimaryOwner;
}

// Runs on the server thread, while Received is called from the test thread, hence the lock on
// mutex_.
void FakeNotificationServer::OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* method, GVariant* parameters,
                                    GDBusMethodInvocation* invocation, gpointer self) {
  auto* server = static_cast<FakeNotificationServer*>(self);
  // Any method other than Notify gets an error and is not recorded.
  if (std::string_view(method) != "Notify") {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.example.Unknown", method);
    return;
  }
  std::lock_guard lock(server->mutex_);
  server->received_.push_back(Unpack(parameters));
  if (server->answers_) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", kNotificationId));
  } else {
    server->unanswered_.push_back(invocation);
  }
}

// Returns a copy taken under the lock, so the caller never reads the vector while the server
// thread appends to it.
std::vector<ReceivedNotification> FakeNotificationServer::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

}  // namespace jetdesk::test
