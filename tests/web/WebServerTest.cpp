// The web server's rules and limits through a real client on loopback: the Host check,
// the token for changes, no CORS and no cookies, body, header and connection limits, idle
// connections closed and never holding up the others.

#include "web/WebServer.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "HttpTestClient.h"

namespace jetdesk {
namespace {

const std::string kToken(64, 'c');

// A server on a free loopback port with two routes: GET and POST /api/v1/ping, the POST
// taking a body of at most kPingBodyBytes.
constexpr uint64_t kPingBodyBytes = 1000;

struct ServerFixture {
  WebRouter router;
  std::atomic<uint64_t> bodyBytesSeen{0};  // body bytes the POST handler was given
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
  const std::string bearer = "Authorization: Bearer " + kToken + "\r\n";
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
  const std::string bearer = "Authorization: Bearer " + kToken + "\r\n";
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

// Opens `count` connections to the fixture's server.
std::vector<std::unique_ptr<test::HttpConnection>> OpenConnections(const ServerFixture& f,
                                                                   int count) {
  std::vector<std::unique_ptr<test::HttpConnection>> open;
  for (int i = 0; i < count; ++i) {
    open.push_back(std::make_unique<test::HttpConnection>("127.0.0.1", f.Port()));
  }
  return open;
}

TEST(WebServer, ConnectionsFromOneAddressAreLimited) {
  WebServerLimits limits;
  limits.connectionsPerAddress = 3;
  ServerFixture f(limits);
  ASSERT_TRUE(f.server);
  auto open = OpenConnections(f, 3);
  // One more is closed at once, without an answer.
  EXPECT_EQ(test::Fetch(f.Port(), test::RequestText("GET", "/api/v1/ping", f.Host())).status, 0u);
  // The open ones are still served, and once one closes a new client is too.
  ASSERT_TRUE(open[0]->Send(test::RequestText("GET", "/api/v1/ping", f.Host())));
  EXPECT_EQ(open[0]->Receive().status, 200u);
  EXPECT_EQ(test::Fetch(f.Port(), test::RequestText("GET", "/api/v1/ping", f.Host())).status, 200u);
}

TEST(WebServer, ConnectionsInAllAreLimited) {
  WebServerLimits limits;
  limits.connections = 2;
  ServerFixture f(limits);
  ASSERT_TRUE(f.server);
  auto open = OpenConnections(f, 2);
  // A third is not accepted while the two are open: one of them is answered (and stays
  // open), the third only once that one has closed.
  test::HttpConnection third("127.0.0.1", f.Port());
  ASSERT_TRUE(third.Send(test::RequestText("GET", "/api/v1/ping", f.Host())));
  ASSERT_TRUE(open[0]->Send("GET /api/v1/ping HTTP/1.1\r\nHost: " + f.Host() + "\r\n\r\n"));
  EXPECT_EQ(open[0]->Receive().status, 200u);
  EXPECT_FALSE(third.AnswerWaiting());
  open[0].reset();
  EXPECT_EQ(third.Receive().status, 200u);
}

TEST(WebServer, IdleAndSlowClientsNeitherStayNorHoldUpOthers) {
  WebServerLimits limits;
  limits.idleTimeoutS = 1;
  ServerFixture f(limits);
  ASSERT_TRUE(f.server);
  test::HttpConnection idle("127.0.0.1", f.Port());
  test::HttpConnection slow("127.0.0.1", f.Port());
  ASSERT_TRUE(idle.Connected());
  ASSERT_TRUE(slow.Send("GET /api/v1/ping HTTP/1.1\r\nHo"));
  // Meanwhile another client is answered at once.
  EXPECT_EQ(test::Fetch(f.Port(), test::RequestText("GET", "/api/v1/ping", f.Host())).status, 200u);
  // The silent ones are closed after the idle time.
  EXPECT_TRUE(idle.ClosedByServer());
  EXPECT_TRUE(slow.ClosedByServer());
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
