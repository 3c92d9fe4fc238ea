// Desktop notifications on a private session bus: what the server receives, and how each
// way of not getting there is reported.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "FakeNotificationServer.h"
#include "notify/DesktopNotify.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

using test::FakeNotificationServer;
using test::ReceivedNotification;

// Time-out for calls that must give up, ms: short, since waiting it out is the point.
constexpr int32_t kShortTimeoutMs = 200;

// Sets an environment variable for the life of the object, then puts the old value back.
class EnvironmentSetting {
 public:
  // A null value unsets the variable; any other value overwrites it.
  EnvironmentSetting(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string before setenv or unsetenv runs, because those calls
    // may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  // A variable that was absent before is unset again, not set to an empty string.
  ~EnvironmentSetting() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // Copying is deleted, because two copies would each restore the old value.
  EnvironmentSetting(const EnvironmentSetting&) = delete;
  EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

 private:
  // Only the pointer is kept, so the caller's name must outlive the object; the tests pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// One private session bus for the whole suite (starting a bus daemon takes a while).
class DesktopNotifyTest : public ::testing::Test {
 protected:
  // When dbus-daemon is not on PATH, bus_ stays null and SetUp skips every test of the suite
  // instead of failing it.
  static void SetUpTestSuite() {
    gchar* daemon = g_find_program_in_path("dbus-daemon");
    const bool found = daemon != nullptr;
    g_free(daemon);
    if (!found) return;
    // g_test_dbus_up also points DBUS_SESSION_BUS_ADDRESS at the new daemon, so NotifyDesktop
    // calls made without an address reach this bus.
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
  }
  static void TearDownTestSuite() {
    if (bus_ == nullptr) return;
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
    bus_ = nullptr;
  }
  void SetUp() override {
    if (bus_ == nullptr) GTEST_SKIP() << "dbus-daemon is not installed";
  }
  // The fake server connects to the same daemon that NotifyDesktop finds through the environment.
  static std::string Address() { return g_test_dbus_get_bus_address(bus_); }

  static GTestDBus* bus_;
};
GTestDBus* DesktopNotifyTest::bus_ = nullptr;

// Each case is sent in turn, and the server's list is then matched against the cases by index, so
// each notification must arrive in the order it was sent.
TEST_F(DesktopNotifyTest, ServerReceivesAppNameTextsAndUrgency) {
  struct Case {
    DesktopNotification sent;  // what is sent
    const char* body;          // body the server should see: markup characters escaped
    const char* icon;          // icon the server should see
    // Freedesktop urgency byte: 1 is normal and 2 is critical; the error case also switches the
    // icon to printer-error.
    int urgency;               // urgency the server should see
  };
  // In the third case, <, > and & in the body must reach the server as &lt;, &gt; and &amp;, since
  // servers may read the body as markup.
  const Case cases[] = {
      {{"打印完成", "a.plt 已打印 3.20 米", false}, "a.plt 已打印 3.20 米", "printer", 1},
      {{"打印未完成", "连接断开：b.plt 打印到第 12 段", true},
       "连接断开：b.plt 打印到第 12 段",
       "printer-error",
       2},
      {{"打印完成", "<b>&c>.plt 已打印", false}, "&lt;b&gt;&amp;c&gt;.plt 已打印", "printer", 1},
  };
  // True makes the server answer each Notify; Listening is asserted first so that a failure to own
  // the name is not mistaken for a notify failure.
  FakeNotificationServer server(Address(), true);
  ASSERT_TRUE(server.Listening());
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_TRUE(NotifyDesktop(c.sent, reason)) << reason;
  }
  const std::vector<ReceivedNotification> received = server.Received();
  ASSERT_EQ(received.size(), std::size(cases));
  for (size_t i = 0; i < received.size(); ++i) {
    SCOPED_TRACE(cases[i].sent.summary);
    EXPECT_EQ(received[i].appName, "Jetdesk");
    EXPECT_EQ(received[i].summary, cases[i].sent.summary);
    EXPECT_EQ(received[i].body, cases[i].body);
    EXPECT_EQ(received[i].icon, cases[i].icon);
    EXPECT_EQ(received[i].urgency, cases[i].urgency);
  }
}

TEST_F(DesktopNotifyTest, TextThatIsNotUtf8IsMendedNotRefused) {
  FakeNotificationServer server(Address(), true);
  ASSERT_TRUE(server.Listening());
  std::string reason;
  // The body starts with two bytes that are not valid UTF-8; the call must still succeed.
  ASSERT_TRUE(NotifyDesktop({"打印完成", "\xb4\xf2name.plt", false}, reason)) << reason;
  const std::vector<ReceivedNotification> received = server.Received();
  ASSERT_EQ(received.size(), 1U);
  // The body is repaired rather than cut, because the ASCII text after the bad bytes has to
  // survive.
  EXPECT_TRUE(g_utf8_validate(received[0].body.c_str(), -1, nullptr));
  EXPECT_NE(received[0].body.find("name.plt"), std::string::npos);
}

// No server is created here, so the private bus has no owner of the notification name and the call
// fails at once.
TEST_F(DesktopNotifyTest, BusWithoutServerIsReported) {
  std::string reason;
  EXPECT_FALSE(NotifyDesktop({"打印完成", "", false}, reason));
  EXPECT_NE(reason.find("没有通知服务"), std::string::npos) << reason;
}

TEST_F(DesktopNotifyTest, ServerThatNeverAnswersIsGivenUpAfterTheTimeOut) {
  // False makes the server keep each call without replying, so only the client's time-out can end
  // the wait.
  FakeNotificationServer server(Address(), false);
  ASSERT_TRUE(server.Listening());
  std::string reason;
  EXPECT_FALSE(NotifyDesktop({"打印完成", "", false}, reason, kShortTimeoutMs));
  EXPECT_NE(reason.find("没有回答"), std::string::npos) << reason;
  // One received call shows the request was delivered, so the failure comes from the missing
  // reply, not from delivery.
  EXPECT_EQ(server.Received().size(), 1U);
}

// A plain TEST without the private bus: with no address variable and an empty runtime folder, no
// session bus can be found at all.
TEST(DesktopNotifyNoBusTest, NoSessionBusIsReportedWithoutWaiting) {
  test::TempDir runtime;  // holds no bus socket
  EnvironmentSetting address("DBUS_SESSION_BUS_ADDRESS", nullptr);
  EnvironmentSetting folder("XDG_RUNTIME_DIR", runtime.path().c_str());
  EXPECT_EQ(SessionBusAddress(), "");
  std::string reason;
  EXPECT_FALSE(NotifyDesktop({"打印完成", "", false}, reason));
  // An exact match, because no connection attempt should add detail to the reason.
  EXPECT_EQ(reason, "没有会话总线");
}

TEST(DesktopNotifyNoBusTest, BusSocketThatIsGoneIsReported) {
  test::TempDir runtime;
  // The address names a socket path inside an empty temporary folder, so the connection attempt
  // fails.
  const std::string gone = "unix:path=" + (runtime.path() / "bus").string();
  EnvironmentSetting address("DBUS_SESSION_BUS_ADDRESS", gone.c_str());
  std::string reason;
  EXPECT_FALSE(NotifyDesktop({"打印完成", "", false}, reason));
  EXPECT_NE(reason.find("无法连接会话总线"), std::string::npos) << reason;
}

// With no address variable, a socket named bus inside XDG_RUNTIME_DIR is taken as the session bus;
// binding is enough to create the socket file, and no listen is needed.
TEST(DesktopNotifyNoBusTest, BusSocketInTheRuntimeFolderIsTheSessionBus) {
  test::TempDir runtime;
  EnvironmentSetting address("DBUS_SESSION_BUS_ADDRESS", nullptr);
  EnvironmentSetting folder("XDG_RUNTIME_DIR", runtime.path().c_str());
  const std::string socketPath = (runtime.path() / "bus").string();
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  // At most sun_path size minus one bytes are copied, so the zero left by where{} always
  // terminates the path.
  socketPath.copy(where.sun_path, sizeof(where.sun_path) - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&where), sizeof(where)), 0);
  EXPECT_EQ(SessionBusAddress(), "unix:path=" + socketPath);
  close(listener);
}

}  // namespace
}  // namespace jetdesk
