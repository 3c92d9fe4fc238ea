#include "notify/DesktopNotify.h"

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

namespace jetdesk {
namespace {

constexpr const char* kServerName = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";
constexpr const char* kServerInterface = "org.freedesktop.Notifications";
constexpr const char* kNoOwnerError = "org.freedesktop.DBus.Error.ServiceUnknown";
// Icons from the desktop's icon theme.
constexpr const char* kIcon = "printer";
constexpr const char* kErrorIcon = "printer-error";
// Urgency levels of the notification protocol.
constexpr guchar kUrgencyNormal = 1;
constexpr guchar kUrgencyCritical = 2;
// Lets the server decide how long a notification stays.
constexpr gint32 kServerChoosesExpiry = -1;

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using OwnedError = std::unique_ptr<GError, ErrorFree>;

// Valid UTF-8 for the bus, which refuses anything else.
std::string Mended(const std::string& text) {
  gchar* mended = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(mended);
  g_free(mended);
  return result;
}

// Notification servers read the body as a small markup (bold, links); a file name with
// '<' or '&' in it must show as written.
std::string MarkupEscaped(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
  std::string result(escaped);
  g_free(escaped);
  return result;
}

// Notify's arguments: (app_name, replaces_id, app_icon, summary, body, actions, hints,
// expire_timeout).
GVariant* NotifyArguments(const DesktopNotification& notification) {
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "urgency",
                        g_variant_new_byte(notification.error ? kUrgencyCritical : kUrgencyNormal));
  const std::string summary = Mended(notification.summary);
  const std::string body = MarkupEscaped(Mended(notification.body));
  return g_variant_new("(susssasa{sv}i)", kNotifyAppName, 0U,
                       notification.error ? kErrorIcon : kIcon, summary.c_str(), body.c_str(),
                       &actions, &hints, kServerChoosesExpiry);
}

// One exchange with the bus, run on a private main context: nothing of the caller's own
// loop (Qt's or GLib's) runs meanwhile, and one deadline bounds the connection and the call
// together, whatever the other end does.
class BusExchange {
 public:
  explicit BusExchange(int32_t timeoutMs)
      : context_(g_main_context_new()),
        cancellable_(g_cancellable_new()),
        deadline_(g_timeout_source_new(static_cast<guint>(timeoutMs))),
        timeoutMs_(timeoutMs) {
    g_main_context_push_thread_default(context_);
    g_source_set_callback(deadline_, &BusExchange::Expired, this, nullptr);
    g_source_attach(deadline_, context_);
  }

  ~BusExchange() {
    if (connection_ != nullptr) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    g_source_destroy(deadline_);
    g_source_unref(deadline_);
    g_object_unref(cancellable_);
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  BusExchange(const BusExchange&) = delete;
  BusExchange& operator=(const BusExchange&) = delete;

  bool Connect(const std::string& address, std::string& reason) {
    g_dbus_connection_new_for_address(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable_, &BusExchange::Done, this);
    GAsyncResult* result = Wait();
    GError* error = nullptr;
    connection_ = g_dbus_connection_new_for_address_finish(result, &error);
    g_object_unref(result);
    if (connection_ != nullptr) return true;
    reason = Failure("无法连接会话总线", OwnedError(error));
    return false;
  }

  bool Notify(const DesktopNotification& notification, std::string& reason) {
    g_dbus_connection_call(connection_, kServerName, kServerPath, kServerInterface, "Notify",
                           NotifyArguments(notification), G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, G_MAXINT, cancellable_, &BusExchange::Done,
                           this);
    GAsyncResult* result = Wait();
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(connection_, result, &error);
    g_object_unref(result);
    if (reply != nullptr) {
      g_variant_unref(reply);
      return true;
    }
    OwnedError owned(error);
    gchar* remote = g_dbus_error_get_remote_error(owned.get());
    const bool noServer = remote != nullptr && std::string_view(remote) == kNoOwnerError;
    g_free(remote);
    reason =
        Failure(noServer ? "会话总线上没有通知服务" : "通知服务没有接受通知", std::move(owned));
    return false;
  }

 private:
  // Runs the private context until the operation started last has called back; the
  // deadline cancels it, so that happens in time.
  GAsyncResult* Wait() {
    while (result_ == nullptr) g_main_context_iteration(context_, TRUE);
    return std::exchange(result_, nullptr);
  }

  std::string Failure(const char* what, OwnedError error) const {
    if (expired_)
      return std::string("通知服务在 ") + std::to_string(timeoutMs_) + " 毫秒内没有回答";
    std::string text = what;
    if (error != nullptr) {
      g_dbus_error_strip_remote_error(error.get());
      text += std::string("：") + error->message;
    }
    return text;
  }

  static void Done(GObject*, GAsyncResult* result, gpointer self) {
    static_cast<BusExchange*>(self)->result_ = G_ASYNC_RESULT(g_object_ref(result));
  }

  static gboolean Expired(gpointer self) {
    auto* exchange = static_cast<BusExchange*>(self);
    exchange->expired_ = true;
    g_cancellable_cancel(exchange->cancellable_);
    return G_SOURCE_REMOVE;
  }

  GMainContext* context_;
  GCancellable* cancellable_;
  GSource* deadline_;  // cancels whatever runs when the time is up
  int32_t timeoutMs_;  // the deadline, ms from the start
  GDBusConnection* connection_ = nullptr;
  GAsyncResult* result_ = nullptr;  // the last operation's result, until Wait takes it
  bool expired_ = false;            // the deadline passed
};

}  // namespace

std::string SessionBusAddress() {
  if (const char* set = std::getenv("DBUS_SESSION_BUS_ADDRESS"); set != nullptr && *set != '\0') {
    return set;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return {};
  const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
  std::error_code failed;
  if (!std::filesystem::is_socket(socket, failed)) return {};
  gchar* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string address = std::string("unix:path=") + escaped;
  g_free(escaped);
  return address;
}

bool NotifyDesktop(const DesktopNotification& notification, std::string& reason,
                   int32_t timeoutMs) {
  const std::string address = SessionBusAddress();
  if (address.empty()) {
    reason = "没有会话总线";
    return false;
  }
  BusExchange exchange(timeoutMs);
  return exchange.Connect(address, reason) && exchange.Notify(notification, reason);
}

}  // namespace jetdesk
