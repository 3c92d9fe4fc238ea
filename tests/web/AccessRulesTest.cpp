// The access rules for readers on this computer and on others: the page's own files open
// anywhere, the API's data and every change only with the token; a request the server would
// read otherwise than it was sent is refused first.

#include <gtest/gtest.h>

#include "web/AccessRules.h"

namespace jetdesk {
namespace {

// Reading rules differ by origin and changing rules do not. GET /api/v1/queue from loopback
// without the token is allowed, but POST /api/v1/files from loopback without it needs the token.
// Files of the page open for anyone, while a POST to "/" still needs the token.
TEST(AccessRules, PageFilesOpenAnywhereDataAndChangesNeedTheToken) {
  const std::optional<ListenAddress> listen = ParseListenAddress("0.0.0.0:8631");
  ASSERT_TRUE(listen);
  // ServerNames keeps a pointer into `listen`, so `listen` must outlive `names`.
  const ServerNames names{&*listen, 8631, "printroom"};
  const std::string token = "secret-token";
  const std::string bearer = "Bearer " + token;
  struct Case {
    const char* method;
    const char* path;
    bool fromLoopback;
    bool withToken;
    Access expected;
  };
  const Case cases[] = {
      {"GET", "/", false, false, Access::kAllowed},
      {"GET", "/page.js", false, false, Access::kAllowed},
      {"HEAD", "/index.html", false, false, Access::kAllowed},
      {"GET", "/api/v1/queue", false, false, Access::kNeedsToken},
      {"GET", "/api/v1/events", false, false, Access::kNeedsToken},
      {"GET", "/api/v1/queue", false, true, Access::kAllowed},
      {"GET", "/api/v1/queue", true, false, Access::kAllowed},
      {"POST", "/", false, false, Access::kNeedsToken},
      {"POST", "/api/v1/files", true, false, Access::kNeedsToken},
      {"POST", "/api/v1/files", false, true, Access::kAllowed},
  };
  for (const Case& c : cases) {
    RequestFacts facts;
    facts.method = c.method;
    facts.path = c.path;
    facts.fromLoopback = c.fromLoopback;
    // The Host matches the name and port given to ServerNames, so no case here fails on the host.
    facts.host = "printroom:8631";
    // An empty view stands for no Authorization header; `bearer` outlives every view taken of it.
    facts.authorization = c.withToken ? std::string_view(bearer) : std::string_view();
    EXPECT_EQ(DecideAccess(facts, names, token), c.expected)
        << c.method << " " << c.path << (c.fromLoopback ? " from loopback" : " from afar")
        << (c.withToken ? " with the token" : "");
  }
  // A foreign Host is refused before anything else, page files included.
  RequestFacts foreign;
  // This request alone would be allowed, as "/" is a page file, so kWrongHost shows the host check
  // comes first.
  foreign.method = "GET";
  foreign.path = "/";
  foreign.host = "attacker.example";
  EXPECT_EQ(DecideAccess(foreign, names, token), Access::kWrongHost);
}

// Every case is a tokened POST from loopback that would be allowed, so each refusal comes from the
// request head alone. "both" yields kNulInRequest, so the NUL check precedes the Host count. A
// foreign first Host still yields kHostRepeated, so repetition is checked before the Host value.
TEST(AccessRules, RequestsReadOtherwiseThanSentAreRefusedFirst) {
  const std::optional<ListenAddress> listen = ParseListenAddress("127.0.0.1:8631");
  ASSERT_TRUE(listen);
  const ServerNames names{&*listen, 8631, "printroom"};
  const std::string token = "secret-token";
  const std::string bearer = "Bearer " + token;
  struct Case {
    const char* what;
    bool nulInHead;
    unsigned hostHeaders;
    const char* host;
    Access expected;
  };
  const Case cases[] = {
      {"one Host header", false, 1, "localhost", Access::kAllowed},
      {"a NUL in the head", true, 1, "localhost", Access::kNulInRequest},
      {"two Host headers", false, 2, "localhost", Access::kHostRepeated},
      {"both", true, 2, "localhost", Access::kNulInRequest},
      {"two Host headers, the first a foreign one", false, 2, "attacker.example",
       Access::kHostRepeated},
  };
  for (const Case& c : cases) {
    RequestFacts facts;
    facts.method = "POST";
    facts.path = "/api/v1/files";
    facts.fromLoopback = true;
    facts.nulInHead = c.nulInHead;
    facts.hostHeaders = c.hostHeaders;
    facts.host = c.host;
    facts.authorization = bearer;
    EXPECT_EQ(DecideAccess(facts, names, token), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace jetdesk
