// The web server's rules and limits through a real client on loopback: the Host check,
// the token for changes, no CORS and no cookies, NUL bytes and a second Host refused, body,
// header and connection limits, idle and slow connections closed and never holding up the
// others, a hung-up client's slot freed at once.

#include "web/WebServer.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HttpTestClient.h"

namespace jetdesk {
namespace {

using namespace std::string_literals;

const std::string kToken(64, 'c');
const std::string kBearer = "Authorization: Bearer " + kToken + "\r\n";

// Counts the streams the server has let go of, and lets a test wait for them.
struct StreamsReleased {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;  // guarded by mutex

  // Whether `count` streams have been let go of within the guard time.
  bool WaitFor(int wanted) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(test::kServerWaitGuardMs),
                            [&] { return count >= wanted; });
  }
};

// A stream that says hello and then has nothing more, ever: only the client's hang-up or the
// server's stop ends it.
class QuietStream final : public ResponseStream {
 public:
  explicit QuietStream(StreamsReleased& released) : released_(released) {}
  ~QuietStream() override {
    std::lock_guard lock(released_.mutex);
    ++released_.count;
    released_.changed.notify_all();
  }
  std::optional<size_t> Read(char* buffer, size_t max) override {
    const size_t bytes = std::min(max, hello_.size());
    std::copy_n(hello_.begin(), bytes, buffer);
    hello_.erase(0, bytes);
    return bytes;
  }

 private:
  StreamsReleased& released_;
  std::string hello_ = "hello\n";  // not yet read
};

// A server on a free loopback port with three routes: GET and POST /api/v1/ping, the POST
// taking a body of at most kPingBodyBytes, and GET /api/v1/stream, a QuietStream.
constexpr uint64_t kPingBodyBytes = 1000;

struct ServerFixture {
  WebRouter router;
  std::atomic<uint64_t> bodyBytesSeen{0};  // body bytes the POST handler was given
  StreamsReleased streamsReleased;         // the streams of GET /api/v1/stream let go of
  std::unique_ptr<WebServer> server;

  explicit ServerFixture(const WebServerLimits& limits = {},
                         const std::string& listen = "127.0.0.1:0") {
    router.Add("GET", "/api/v1/ping", Answer([](const WebRequest& request) {
                 return WebResponse{kHttpOk,
                                    kJsonType,
                                    "{\"pong\":" + std::to_string(request.query.count("x")) + "}",
                                    {},
                                    {}};
               }));
    class Counting final : public RequestHandler {
     public:
      explicit Counting(std::atomic<uint64_t>& seen) : seen_(seen) {}
      std::optional<WebResponse> TakeBody(std::string_view piece) override {
        seen_ += piece.size();
        return std::nullopt;
      }
      WebResponse Finish() override { return WebResponse{kHttpOk, kJsonType, "{}", {}, {}}; }

     private:
      std::atomic<uint64_t>& seen_;
    };
    router.Add(
        "POST", "/api/v1/ping",
        [this](const WebRequest&) { return std::make_unique<Counting>(bodyBytesSeen); },
        kPingBodyBytes);
    router.Add("GET", "/api/v1/stream", Answer([this](const WebRequest&) {
                 WebResponse answer{kHttpOk, "text/event-stream", "", {}, {}};
                 answer.stream = std::make_shared<QuietStream>(streamsReleased);
                 return answer;
               }));
    server = WebServer::Start(*ParseListenAddress(listen), limits, kToken, router);
  }

  uint16_t Port() const { return server->Port(); }
  std::string Host() const { return "127.0.0.1:" + std::to_string(Port()); }
};

bool HasHeader(const test::HttpReply& reply, std::string_view name) {
  std::string lower;
  for (char c : reply.headers)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("\r\n" + std::string(name)) != std::string::npos;
}

TEST(WebServer, ListenAddressesParsed) {
  struct Case {
    const char* text;
    bool valid;
    const char* host;
    uint16_t port;
    bool any;
  };
  const Case cases[] = {
      {"127.0.0.1:8631", true, "127.0.0.1", 8631, false},
      {"0.0.0.0:80", true, "0.0.0.0", 80, true},
      {"localhost:9000", true, "127.0.0.1", 9000, false},
      {"[::1]:8631", true, "::1", 8631, false},
      {"[::]:8631", true, "::", 8631, true},
      {"", false, "", 0, false},
      {"127.0.0.1", false, "", 0, false},
      {"127.0.0.1:", false, "", 0, false},
      {"127.0.0.1:65536", false, "", 0, false},
      {"127.0.0.1:-1", false, "", 0, false},
      {"example.com:80", false, "", 0, false},
      {"::1:8631", false, "", 0, false},
      {"300.1.1.1:80", false, "", 0, false},
  };
  for (const Case& c : cases) {
    const std::optional<ListenAddress> listen = ParseListenAddress(c.text);
    ASSERT_EQ(listen.has_value(), c.valid) << c.text;
    if (!listen) continue;
    EXPECT_EQ(listen->host, c.host) << c.text;
    EXPECT_EQ(listen->port, c.port) << c.text;
    EXPECT_EQ(listen->any, c.any) << c.text;
  }
}

TEST(WebServer, HostTokenAndMethodRules) {
  ServerFixture f;
  ASSERT_TRUE(f.server);
  const std::string port = std::to_string(f.Port());
  const std::string& bearer = kBearer;
  struct Case {
    const char* what;
    std::string method;
    std::string host;
    std::string headers;
    unsigned status;
  };
  const Case cases[] = {
      {"a read from loopback", "GET", "127.0.0.1:" + port, "", 200},
      {"localhost", "GET", "localhost:" + port, "", 200},
      {"LOCALHOST without a port", "GET", "LOCALHOST", "", 200},
      {"IPv6 loopback", "GET", "[::1]:" + port, "", 200},
      {"a foreign name (DNS rebinding)", "GET", "attacker.example:" + port, "", 421},
      {"a foreign name without a port", "GET", "attacker.example", "", 421},
      {"a name that ends like localhost", "GET", "evil-localhost:" + port, "", 421},
      {"another port", "GET", "127.0.0.1:1", "", 421},
      {"a change without a token", "POST", "127.0.0.1:" + port, "", 401},
      {"a change with a wrong token", "POST", "127.0.0.1:" + port,
       "Authorization: Bearer " + std::string(64, 'd') + "\r\n", 401},
      {"the token cut short", "POST", "127.0.0.1:" + port,
       "Authorization: Bearer " + kToken.substr(1) + "\r\n", 401},
      {"the token as Basic", "POST", "127.0.0.1:" + port, "Authorization: Basic " + kToken + "\r\n",
       401},
      {"a change with the token", "POST", "127.0.0.1:" + port, bearer, 200},
      {"the token's scheme in any case", "POST", "127.0.0.1:" + port,
       "Authorization: bearer " + kToken + "\r\n", 200},
      {"a foreign host even with the token", "POST", "attacker.example", bearer, 421},
      {"a CORS preflight", "OPTIONS", "127.0.0.1:" + port,
       "Origin: http://attacker.example\r\nAccess-Control-Request-Method: POST\r\n", 401},
      {"DELETE with the token but no such route", "DELETE", "127.0.0.1:" + port, bearer, 405},
  };
  for (const Case& c : cases) {
    const test::HttpReply reply =
        test::Fetch(f.Port(), test::RequestText(c.method, "/api/v1/ping", c.host,
                                                c.headers + "Origin: http://attacker.example\r\n"));
    EXPECT_EQ(reply.status, c.status) << c.what << "\n" << reply.headers;
    EXPECT_FALSE(HasHeader(reply, "access-control-")) << c.what;
    EXPECT_FALSE(HasHeader(reply, "set-cookie")) << c.what;
    EXPECT_EQ(HasHeader(reply, "www-authenticate: bearer"), c.status == 401) << c.what;
  }
  EXPECT_EQ(test::Fetch(f.Port(), test::RequestText("GET", "/nothing", f.Host())).status, 404u);
}

// A non-loopback address of this computer, or empty when it has none.
std::string OwnOtherAddress() {
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return {};
  std::string found;
  for (ifaddrs* one = all; one != nullptr && found.empty(); one = one->ifa_next) {
    if (one->ifa_addr == nullptr || one->ifa_addr->sa_family != AF_INET ||
        IsLoopbackAddress(one->ifa_addr)) {
      continue;
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(one->ifa_addr)->sin_addr, text, sizeof text);
    found = text;
  }
  freeifaddrs(all);
  return found;
}

TEST(WebServer, ReadsFromAnotherAddressNeedTheToken) {
  const std::string address = OwnOtherAddress();
  if (address.empty()) GTEST_SKIP() << "no address other than loopback";
  ServerFixture f({}, "0.0.0.0:0");
  ASSERT_TRUE(f.server);
  const std::string host = address + ":" + std::to_string(f.Port());
  EXPECT_EQ(test::Fetch(f.Port(), test::RequestText("GET", "/api/v1/ping", host), address).status,
            401u);
  EXPECT_EQ(test::Fetch(f.Port(),
                        test::RequestText("GET", "/api/v1/ping", host,
                                          "Authorization: Bearer " + kToken + "\r\n"),
                        address)
                .status,
            200u);
}

TEST(WebServer, BodiesAndHeadersBeyondTheirLimitsAreRefused) {
  ServerFixture f;
  ASSERT_TRUE(f.server);
  const std::string& bearer = kBearer;
  // A declared length over the limit is refused before any of the body is sent.
  {
    test::HttpConnection connection("127.0.0.1", f.Port());
    ASSERT_TRUE(connection.Send("POST /api/v1/ping HTTP/1.1\r\nHost: " + f.Host() + "\r\n" +
                                bearer + "Content-Length: 100000000\r\n\r\n"));
    EXPECT_EQ(connection.Receive().status, 413u);
  }
  // A chunked body is cut off where it passes the limit.
  {
    test::HttpConnection connection("127.0.0.1", f.Port());
    ASSERT_TRUE(connection.Send("POST /api/v1/ping HTTP/1.1\r\nHost: " + f.Host() + "\r\n" +
                                bearer + "Transfer-Encoding: chunked\r\n\r\n"));
    const std::string chunk(600, 'x');
    for (int i = 0; i < 4; ++i) connection.Send("258\r\n" + chunk + "\r\n");
    const test::HttpReply reply = connection.Receive();
    EXPECT_TRUE(reply.status == 413u || reply.status == 0u) << reply.headers;
  }
  EXPECT_LE(f.bodyBytesSeen.load(), kPingBodyBytes);
  // A body within the limit arrives whole.
  const std::string body(kPingBodyBytes, 'y');
  EXPECT_EQ(test::Fetch(f.Port(), test::RequestText("POST", "/api/v1/ping", f.Host(), bearer, body))
                .status,
            200u);
  // Headers larger than a connection's memory.
  const std::string huge = "X-Filler: " + std::string(64 * 1024, 'h') + "\r\n";
  const test::HttpReply tooLarge =
      test::Fetch(f.Port(), test::RequestText("GET", "/api/v1/ping", f.Host(), huge));
  EXPECT_NE(tooLarge.status, 200u);
  EXPECT_EQ(test::Fetch(f.Port(), test::RequestText("GET", "/api/v1/ping", f.Host())).status, 200u);
}

// Opens `count` connections to the fixture's server from `source` (any when empty).
std::vector<std::unique_ptr<test::HttpConnection>> OpenConnections(const ServerFixture& f,
                                                                   int count,
                                                                   const std::string& address,
                                                                   const std::string& source) {
  std::vector<std::unique_ptr<test::HttpConnection>> open;
  for (int i = 0; i < count; ++i) {
    open.push_back(std::make_unique<test::HttpConnection>(address, f.Port(), source));
  }
  return open;
}

// A ping from `address` to the fixture's server on that address; its status (0: closed
// unanswered).
unsigned Ping(const ServerFixture& f, const std::string& address = "127.0.0.1") {
  const std::string host = address + ":" + std::to_string(f.Port());
  return test::Fetch(f.Port(), test::RequestText("GET", "/api/v1/ping", host, kBearer), address)
      .status;
}

// Most pings PingsUntilAnswered sends.
constexpr int kMostPings = 1000;

// Pings from `address` until one is answered: a connection's slot frees a moment after its
// client has seen the connection close, when the server has let go of the socket. The pings
// it took, kMostPings when none was answered.
int PingsUntilAnswered(const ServerFixture& f, const std::string& address = "127.0.0.1") {
  int pings = 1;
  while (pings < kMostPings && Ping(f, address) != 200) ++pings;
  return pings;
}

// A request in progress from `address`: its headers have come, its body (4 bytes) not. Null
// when the server did not take it.
std::unique_ptr<test::HttpConnection> OpenBusy(const ServerFixture& f,
                                               const std::string& address = "127.0.0.1") {
  auto busy = std::make_unique<test::HttpConnection>(address, f.Port(), address);
  const std::string host = address + ":" + std::to_string(f.Port());
  // The server asks for the body once the request's handler has it.
  if (!busy->Send("POST /api/v1/ping HTTP/1.1\r\nHost: " + host + "\r\n" + kBearer +
                  "Content-Length: 4\r\nExpect: 100-continue\r\n\r\n") ||
      !busy->ReceiveAndDrop("100 Continue\r\n\r\n")) {
    return nullptr;
  }
  return busy;
}

// Sends the rest of `busy`'s body; the answer's status.
unsigned Finish(test::HttpConnection& busy) {
  return busy.Send("body") ? busy.Receive().status : 0;
}

TEST(WebServer, AtALimitTheOldestConnectionWithoutARequestMakesRoom) {
  const std::string other = OwnOtherAddress();
  struct Case {
    const char* what;
    unsigned WebServerLimits::*limit;  // set to 3
    std::string listen;
    std::string address;  // of the server and the clients
  };
  const Case cases[] = {
      {"all connections", &WebServerLimits::connections, "127.0.0.1:0", "127.0.0.1"},
      {"from this computer", &WebServerLimits::connectionsPerLoopbackAddress, "127.0.0.1:0",
       "127.0.0.1"},
      {"from another computer", &WebServerLimits::connectionsPerAddress, "0.0.0.0:0", other},
  };
  for (const Case& c : cases) {
    if (c.address.empty()) continue;  // no address other than loopback
    WebServerLimits limits;
    limits.*c.limit = 3;
    {
      // Three requests in progress: a fourth client is closed unanswered until one ends.
      ServerFixture f(limits, c.listen);
      ASSERT_TRUE(f.server) << c.what;
      std::vector<std::unique_ptr<test::HttpConnection>> busy;
      for (int i = 0; i < 3; ++i) {
        busy.push_back(OpenBusy(f, c.address));
        ASSERT_TRUE(busy.back()) << c.what;
      }
      EXPECT_EQ(Ping(f, c.address), 0u) << c.what;
      EXPECT_EQ(Finish(*busy[0]), 200u) << c.what;
      EXPECT_LT(PingsUntilAnswered(f, c.address), kMostPings) << c.what;
    }
    {
      // Three connections that sent nothing: the oldest makes room for a new client, which
      // is answered.
      ServerFixture f(limits, c.listen);
      ASSERT_TRUE(f.server) << c.what;
      auto idle = OpenConnections(f, 3, c.address, c.address);
      EXPECT_EQ(Ping(f, c.address), 200u) << c.what;
      EXPECT_TRUE(idle[0]->ClosedByServer()) << c.what;
      EXPECT_FALSE(idle[1]->AnswerWaiting()) << c.what;
    }
  }
}

TEST(WebServer, IdleAndSlowClientsNeitherStayNorHoldUpOthers) {
  WebServerLimits limits;
  limits.requestHeadTimeoutMs = 300;
  ServerFixture f(limits);
  ASSERT_TRUE(f.server);
  test::HttpConnection idle("127.0.0.1", f.Port());
  test::HttpConnection slow("127.0.0.1", f.Port());
  test::HttpConnection trickling("127.0.0.1", f.Port());
  ASSERT_TRUE(idle.Connected());
  ASSERT_TRUE(slow.Send("GET /api/v1/ping HTTP/1.1\r\nHo"));
  ASSERT_TRUE(trickling.Send("GET /api/v1/ping HTTP/1.1\r\nX-Slow: "));
  // Meanwhile another client is answered at once.
  EXPECT_EQ(Ping(f), 200u);
  // Whoever has not sent a whole request head in the head time is closed, also a client
  // that keeps sending a byte now and then.
  constexpr int kTrickleGapMs = 50;
  constexpr int kMostBytes = test::kServerWaitGuardMs / kTrickleGapMs;
  int trickled = 0;
  while (trickled < kMostBytes && trickling.Send("a") && !trickling.ClosedByServer(kTrickleGapMs)) {
    ++trickled;
  }
  EXPECT_LT(trickled, kMostBytes);
  EXPECT_TRUE(idle.ClosedByServer());
  EXPECT_TRUE(slow.ClosedByServer());
  EXPECT_EQ(Ping(f), 200u);
}

TEST(WebServer, ManyIdleConnectionsNeitherLockOutOthersNorOutlastTheirClients) {
  ServerFixture f;
  ASSERT_TRUE(f.server);
  // More than the server takes in all, from 30 addresses, none sending a thing.
  constexpr int kAddresses = 30;
  constexpr int kIdle = 300;
  std::vector<std::unique_ptr<test::HttpConnection>> idle;
  for (int i = 0; i < kIdle; ++i) {
    const std::string source = "127.0.0." + std::to_string(10 + i % kAddresses);
    idle.push_back(std::make_unique<test::HttpConnection>("127.0.0.1", f.Port(), source));
  }
  EXPECT_EQ(Ping(f), 200u);
  // Once they have gone, nothing of theirs is left to wait for.
  idle.clear();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Ping(f), 200u);
}

TEST(WebServer, ThisComputersProgramsDoNotShutEachOtherOut) {
  // Every program and browser tab on this computer comes from 127.0.0.1.
  ServerFixture f;
  ASSERT_TRUE(f.server);
  const unsigned perAddress = WebServerLimits{}.connectionsPerAddress;
  auto idle = OpenConnections(f, static_cast<int>(perAddress) * 2, "127.0.0.1", "127.0.0.1");
  EXPECT_EQ(Ping(f), 200u);
  std::vector<std::unique_ptr<test::HttpConnection>> busy;
  for (unsigned i = 0; i < perAddress + 4; ++i) {
    busy.push_back(OpenBusy(f));
    ASSERT_TRUE(busy.back()) << i;
  }
  EXPECT_EQ(Ping(f), 200u);
}

TEST(WebServer, AClientThatHangsUpWhileItsStreamWaitsFreesItsSlotAtOnce) {
  WebServerLimits limits;
  limits.connectionsPerLoopbackAddress = 1;
  ServerFixture f(limits);
  ASSERT_TRUE(f.server);
  {
    test::HttpConnection stream("127.0.0.1", f.Port());
    ASSERT_TRUE(stream.Send(test::RequestText("GET", "/api/v1/stream", f.Host())));
    ASSERT_NE(stream.ReceiveUntil("hello\n"), std::string::npos);
  }
  // Nothing else would ever wake the stream: the hang-up alone ends it.
  EXPECT_TRUE(f.streamsReleased.WaitFor(1));
  // And its slot with it.
  EXPECT_LT(PingsUntilAnswered(f), kMostPings);
}

TEST(WebServer, NulBytesAndASecondHostAreRefused) {
  ServerFixture f;
  ASSERT_TRUE(f.server);
  const std::string host = f.Host();
  struct Case {
    const char* what;
    std::string request;
    unsigned status;
  };
  const Case cases[] = {
      {"a NUL in the path", test::RequestText("GET", "/api/v1/ping\0junk"s, host), 400},
      {"an encoded NUL in the path", test::RequestText("GET", "/api/v1/ping%00junk", host), 400},
      {"an encoded NUL in an argument", test::RequestText("GET", "/api/v1/ping?x=a%00b", host),
       400},
      {"a NUL after the token",
       test::RequestText("POST", "/api/v1/ping", host,
                         "Authorization: Bearer " + kToken + "\0junk\r\n"s, "body"),
       400},
      {"a NUL in another header",
       test::RequestText("GET", "/api/v1/ping", host, "X-Note: a\0b\r\n"s), 400},
      {"two Host headers", test::RequestText("GET", "/api/v1/ping", host, "Host: " + host + "\r\n"),
       400},
      {"a second host in small letters",
       test::RequestText("GET", "/api/v1/ping", host, "host: localhost\r\n"), 400},
      {"an encoded percent sign and two zeros",
       test::RequestText("GET", "/api/v1/ping?x=%2500", host), 200},
      {"the token alone", test::RequestText("POST", "/api/v1/ping", host, kBearer, "body"), 200},
  };
  for (const Case& c : cases) {
    const test::HttpReply reply = test::Fetch(f.Port(), c.request);
    EXPECT_EQ(reply.status, c.status) << c.what << "\n" << reply.headers;
  }
  // Only the request without a NUL reached the handler.
  EXPECT_EQ(f.bodyBytesSeen.load(), 4u);
  // Every answer closes its connection, so that no second request can slip in behind a
  // checked one.
  test::HttpConnection kept("127.0.0.1", f.Port());
  ASSERT_TRUE(kept.Send("GET /api/v1/ping HTTP/1.1\r\nHost: " + host + "\r\n\r\n"));
  EXPECT_EQ(kept.Receive().status, 200u);
  EXPECT_TRUE(kept.ClosedByServer());
}

TEST(WebServer, ServesIPv6) {
  ServerFixture f({}, "[::1]:0");
  if (!f.server) GTEST_SKIP() << "no IPv6 loopback";
  const std::string host = "[::1]:" + std::to_string(f.Port());
  EXPECT_EQ(test::Fetch(f.Port(), test::RequestText("GET", "/api/v1/ping", host), "::1").status,
            200u);
  // Idle ones make room here too.
  WebServerLimits limits;
  limits.connectionsPerLoopbackAddress = 1;
  ServerFixture one(limits, "[::1]:0");
  ASSERT_TRUE(one.server);
  test::HttpConnection idle("::1", one.Port());
  const std::string oneHost = "[::1]:" + std::to_string(one.Port());
  EXPECT_EQ(
      test::Fetch(one.Port(), test::RequestText("GET", "/api/v1/ping", oneHost), "::1").status,
      200u);
  EXPECT_TRUE(idle.ClosedByServer());
}

TEST(WebServer, AnAddressInUseIsNotServedTwice) {
  ServerFixture first;
  ASSERT_TRUE(first.server);
  WebRouter router;
  const ListenAddress same = *ParseListenAddress(first.Host());
  EXPECT_EQ(WebServer::Start(same, {}, kToken, router), nullptr);
}

}  // namespace
}  // namespace jetdesk
