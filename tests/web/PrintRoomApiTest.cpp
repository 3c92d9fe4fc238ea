// The print room's web page as `serve` and the window start it, over a real print service
// on the virtual plotter and the virtual clock, through a client on loopback: the running
// job, the status, previews, the start position, reprints, the event stream following a
// job from start to end, and the rules every change and every read passes.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HttpTestClient.h"
#include "queue/ServiceFixture.h"
#include "web/WebService.h"
#include "web/WebToken.h"

namespace jetdesk {
namespace {

namespace fs = std::filesystem;

struct RoomFixture {
  test::ServiceFixture service{"", 0, "[WEB]\nLISTEN=127.0.0.1:0\n"};
  fs::path journalPath = service.dir.path() / "journal.sqlite";
  std::unique_ptr<WebService> web;
  std::string token;
  uint16_t port = 0;

  RoomFixture() {
    service.service->OpenJournal(journalPath);
    WebServiceSetup setup;
    setup.journalPath = journalPath;
    setup.tokenPath = service.dir.path() / "web-token";
    std::string notice;
    web = WebService::Start(*service.service, service.clock, setup, notice);
    EXPECT_TRUE(web) << notice;
    if (!web) return;
    token = ReadWebToken(setup.tokenPath).value_or("");
    const std::string address = web->Address();
    port = static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
    service.service->SetUp({});
  }
  ~RoomFixture() {
    service.service->TearDown();
    web.reset();
  }

  // Runs the commands handed over so far, as the service's thread would.
  void RunTasks() { service.service->RunPosted(); }
  // A command, answered once this thread (the service's) has run it.
  test::HttpReply Command(const std::string& target, const std::string& withToken) {
    return service.Serving([this, target, withToken] { return Fetch("POST", target, withToken); });
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port); }
  test::HttpReply Fetch(const std::string& method, const std::string& target,
                        const std::string& withToken = "", const std::string& host = "") const {
    const std::string headers =
        withToken.empty() ? "" : "Authorization: Bearer " + withToken + "\r\n";
    return test::Fetch(port,
                       test::RequestText(method, target, host.empty() ? Host() : host, headers));
  }
  OrderedJson GetJson(const std::string& target, const std::string& withToken = "") const {
    return OrderedJson::parse(Fetch("GET", target, withToken).body, nullptr, false);
  }
  // The listed entry of `name` after a scan; its id as text.
  std::string Listed(const std::string& name) {
    service.Drop(name);
    service.service->ScanWorkDirectory(true);
    for (const QueueRow& row : service.service->queue.Listing()) {
      if (fs::path(row.entry.path).filename() == name) {
        return std::to_string(static_cast<uint64_t>(row.id));
      }
    }
    ADD_FAILURE() << name << " not listed";
    return "0";
  }
  // Prints entry `id` through the API and waits (on virtual time) for its job to end.
  bool PrintToEnd(const std::string& id) {
    const size_t before = service.Jobs().size();
    if (Command("/api/v1/queue/" + id + "/print", token).status != 200) return false;
    return service.RunUntil(
        [&] { return service.Jobs().size() > before && service.service->Idle(); });
  }
};

// The data of the first `name` event after `from` in `text`; `from` moves past it.
OrderedJson EventData(const std::string& text, const std::string& name, size_t& from) {
  const std::string head = "event: " + name + "\ndata: ";
  const size_t start = text.find(head, from);
  if (start == std::string::npos) return OrderedJson::parse("\"missing\"");
  const size_t data = start + head.size();
  const size_t end = text.find("\n\n", data);
  from = end;
  return OrderedJson::parse(text.substr(data, end - data), nullptr, false);
}

uint32_t PngWidth(const std::string& png) {
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return 0;
  uint32_t width = 0;
  for (int i = 16; i < 20; ++i) width = width << 8 | static_cast<uint8_t>(png[i]);
  return width;
}

TEST(PrintRoomApi, TheEventStreamFollowsAJobFromStartToEnd) {
  RoomFixture f;
  ASSERT_TRUE(f.web);
  const std::string first = f.Listed("a.plt");
  test::HttpConnection events("127.0.0.1", f.port);
  ASSERT_TRUE(events.Send("GET /api/v1/events HTTP/1.0\r\nHost: " + f.Host() + "\r\n\r\n"));
  size_t at = events.ReceiveUntil("\n\n", events.ReceiveUntil("event: hello\n"));
  ASSERT_NE(at, std::string::npos) << events.Received();
  EXPECT_NE(events.Received().find("Content-Type: text/event-stream"), std::string::npos);
  size_t from = 0;
  const OrderedJson hello = EventData(events.Received(), "hello", from);
  ASSERT_EQ(hello["queue"].size(), 1u);
  EXPECT_EQ(hello["queue"][0]["id"].dump(), first);
  EXPECT_TRUE(hello["job"].is_null());

  const std::string second = f.Listed("c.plt");
  ASSERT_TRUE(f.PrintToEnd(second)) << f.service.Describe();
  ASSERT_NE(events.ReceiveUntil("event: job-ended"), std::string::npos) << events.Received();
  ASSERT_NE(events.ReceiveUntil("\n\n", events.ReceiveUntil("event: job-ended")),
            std::string::npos);
  const std::string& text = events.Received();

  const OrderedJson added = EventData(text, "entry-added", from);
  EXPECT_EQ(added["row"], 1);
  EXPECT_EQ(added["entry"]["id"].dump(), second);
  EXPECT_EQ(added["entry"]["status"], "held");
  std::vector<std::string> statuses;
  size_t changes = from;
  for (OrderedJson changed = EventData(text, "entry-changed", changes); changed.is_object();
       changed = EventData(text, "entry-changed", changes)) {
    if (changed["entry"]["id"].dump() == second) statuses.push_back(changed["entry"]["status"]);
  }
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(statuses[0], "waiting");
  EXPECT_EQ(statuses[1], "printing");
  const OrderedJson progress = EventData(text, "job-progress", from);
  EXPECT_EQ(progress["id"].dump(), second);
  EXPECT_EQ(fs::path(progress["file"].get<std::string>()).filename(), "c.plt");
  EXPECT_GT(progress["bands"], 0);
  EXPECT_GE(progress["elapsedS"], 0);
  size_t last = from;
  OrderedJson lastProgress = progress;
  for (OrderedJson next = EventData(text, "job-progress", last); next.is_object();
       next = EventData(text, "job-progress", last)) {
    lastProgress = next;
  }
  EXPECT_EQ(lastProgress["bandsAccepted"], lastProgress["bands"]);
  EXPECT_GT(lastProgress["frames"], 0);
  EXPECT_EQ(lastProgress["leftS"], 0.0);
  const OrderedJson ended = EventData(text, "job-ended", from);
  ASSERT_TRUE(ended.is_object()) << text;
  EXPECT_EQ(ended["id"].dump(), second);
  EXPECT_EQ(ended["result"], "completed");
  EXPECT_EQ(ended["bandsAccepted"], ended["bands"]);
  EXPECT_EQ(ended["bands"], lastProgress["bands"]);
  // The printed file is deleted: its entry goes.
  ASSERT_NE(events.ReceiveUntil("event: entry-removed"), std::string::npos) << text;
  events.ReceiveUntil("\n\n", events.ReceiveUntil("event: entry-removed"));
  size_t removal = 0;
  const OrderedJson removed = EventData(events.Received(), "entry-removed", removal);
  ASSERT_TRUE(removed.is_object()) << events.Received();
  EXPECT_EQ(removed["entry"]["id"].dump(), second);
  EXPECT_TRUE(f.GetJson("/api/v1/job").is_null());
}

TEST(PrintRoomApi, StatusPreviewStartAndReprint) {
  RoomFixture f;
  ASSERT_TRUE(f.web);
  const std::string id = f.Listed("a.plt");

  const OrderedJson status = f.GetJson("/api/v1/status");
  // The plotter may connect between the answer and a look at the link: either word.
  EXPECT_TRUE(status["plotter"] == "online" || status["plotter"] == "offline") << status.dump();
  EXPECT_EQ(status["jobState"], "idle");
  EXPECT_TRUE(status["raster"].is_null() || status["raster"].contains("x")) << status.dump();
  EXPECT_FALSE(status["version"].get<std::string>().empty());
  EXPECT_EQ(status["readOnly"], true);
  EXPECT_EQ(f.GetJson("/api/v1/status", f.token)["readOnly"], false);
  EXPECT_EQ(f.GetJson("/api/v1/status", std::string(64, '0'))["readOnly"], true);

  struct PreviewCase {
    std::string query;
    unsigned status;
    uint32_t width;  // of the picture; 0: none
  };
  const PreviewCase previews[] = {
      {"?width=300", 200, 300},
      {"?width=10", 200, kMinPreviewWidth},
      {"?width=99999999", 200, kMaxPreviewWidth},
      {"?width=300&mode=print", 200, 300},
      {"?width=-5", 400, 0},
      {"?width=3e2", 400, 0},
      {"?width=300&mode=x", 400, 0},
  };
  for (const PreviewCase& c : previews) {
    const test::HttpReply reply = f.Fetch("GET", "/api/v1/queue/" + id + "/preview.png" + c.query);
    EXPECT_EQ(reply.status, c.status) << c.query << " " << reply.body;
    if (c.width == 0) continue;
    EXPECT_NE(reply.headers.find("Content-Type: image/png"), std::string::npos) << c.query;
    EXPECT_EQ(PngWidth(reply.body), c.width) << c.query;
  }
  EXPECT_EQ(f.Fetch("GET", "/api/v1/queue/999/preview.png").status, 404u);

  const std::string start = "/api/v1/queue/" + id + "/start";
  for (const char* bad : {"", "?cm=-1", "?cm=abc", "?cm=nan", "?cm=5x"}) {
    EXPECT_EQ(f.Fetch("POST", start + bad, f.token).status, 400u) << bad;
  }
  EXPECT_EQ(f.Fetch("POST", "/api/v1/queue/999/start?cm=5", f.token).status, 404u);
  EXPECT_EQ(f.Command(start + "?cm=5", f.token).status, 200u);
  const QueueEntry entry = f.service.service->queue.Rows().at(0);
  EXPECT_EQ(entry.status, EntryStatus::kWaiting);
  ASSERT_TRUE(entry.startCm);
  EXPECT_FLOAT_EQ(*entry.startCm, 5);
  // It waits now: a start position is for a held entry, as in the window, which would
  // say why; the page is told, and no box opens on the PC.
  const test::HttpReply refused = f.Command(start + "?cm=7", f.token);
  EXPECT_EQ(refused.status, 409u);
  EXPECT_NE(refused.body.find(kStopBeforePositionMessage), std::string::npos) << refused.body;
  EXPECT_TRUE(f.service.prompt.messages.empty());

  // The job prints from 5 cm and its file is deleted; the journal keeps it.
  ASSERT_TRUE(f.service.RunUntil([&] {
    return f.service.Jobs().size() == 1 && f.service.service->Idle();
  })) << f.service.Describe();
  const OrderedJson jobs = f.GetJson("/api/v1/history");
  ASSERT_EQ(jobs["jobs"].size(), 1u) << jobs.dump();
  const std::string reprint = "/api/v1/history/" + jobs["jobs"][0]["id"].dump() + "/reprint";
  EXPECT_EQ(f.Fetch("POST", reprint, f.token).status, 409u);
  f.service.Drop("a.plt");
  EXPECT_EQ(f.Fetch("POST", reprint, f.token).status, 202u);
  EXPECT_EQ(f.Fetch("POST", "/api/v1/history/999/reprint", f.token).status, 404u);
  EXPECT_EQ(f.Fetch("POST", "/api/v1/history/x/reprint", f.token).status, 404u);
}

TEST(PrintRoomApi, ChangesNeedTheTokenAndTheHostMustBeThisServer) {
  RoomFixture f;
  ASSERT_TRUE(f.web);
  const std::string id = f.Listed("a.plt");
  const std::string changes[] = {
      "/api/v1/queue/" + id + "/start?cm=5",
      "/api/v1/queue/" + id + "/print",
      "/api/v1/history/1/reprint",
      "/api/v1/files?name=b.plt",
  };
  for (const std::string& target : changes) {
    EXPECT_EQ(f.Fetch("POST", target).status, 401u) << target;
    EXPECT_EQ(f.Fetch("POST", target, std::string(64, 'f')).status, 401u) << target;
    EXPECT_EQ(f.Fetch("POST", target, f.token, "attacker.example:" + std::to_string(f.port)).status,
              421u)
        << target;
  }
  f.RunTasks();
  EXPECT_EQ(f.service.service->queue.Rows().at(0).status, EntryStatus::kHeld);
  EXPECT_FALSE(fs::exists(f.service.work / "b.plt"));
  const std::string reads[] = {"/api/v1/job", "/api/v1/status",
                               "/api/v1/queue/" + id + "/preview.png?width=64"};
  for (const std::string& target : reads) {
    EXPECT_EQ(f.Fetch("GET", target).status, 200u) << target;
    EXPECT_EQ(f.Fetch("GET", target, "", "attacker.example").status, 421u) << target;
  }
}

TEST(EventHub, ASlowClientIsDroppedAndHelloComesFirst) {
  EventHub hub;
  const auto stream = hub.Subscribe("hello\n\n");
  hub.Publish("entry-changed", OrderedJson::object());
  char buffer[256];
  const std::optional<size_t> read = stream->Read(buffer, sizeof buffer);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(buffer, *read), "hello\n\nevent: entry-changed\ndata: {}\n\n");
  // A client that stops reading is dropped once its backlog passes the bound.
  const OrderedJson big = std::string(1000, 'x');
  for (size_t sent = 0; sent <= kMaxEventBacklogBytes; sent += 1000)
    hub.Publish("job-progress", big);
  EXPECT_EQ(hub.Clients(), 0u);
  EXPECT_FALSE(stream->Read(buffer, sizeof buffer));
}

// A new follower's hello holds the rows published so far, and the events after it hold
// the rest: none is missed or told twice.
TEST(RoomEvents, HelloAndEventsTellEveryRowOnce) {
  VirtualClock clock;
  EventHub hub;
  const QueueRow a{EntryId{1}, QueueEntry::New(EntryStatus::kHeld, "/w/a.plt")};
  const QueueRow b{EntryId{2}, QueueEntry::New(EntryStatus::kWaiting, "/w/b.plt")};
  RoomEvents events(clock, hub, {a});
  const auto early = events.Follow();
  events.RowChanged(RowEvent{RowEventKind::kInserted, b.id, 1, 1, 0, b.entry});
  const auto late = events.Follow();
  const auto text = [](EventStream& stream) {
    std::string read(stream.Backlog(), '\0');
    return stream.Read(read.data(), read.size()) ? read : std::string();
  };
  const std::string earlyText = text(*early);
  const std::string lateText = text(*late);
  // The early follower's hello lists a alone; b comes after it, as its event.
  EXPECT_NE(earlyText.find("event: entry-added"), std::string::npos) << earlyText;
  EXPECT_GT(earlyText.find("b.plt"), earlyText.find("event: entry-added")) << earlyText;
  EXPECT_EQ(lateText.find("event: entry-added"), std::string::npos) << lateText;
  EXPECT_NE(lateText.find("b.plt"), std::string::npos) << lateText;
  EXPECT_EQ(events.Rows(), (std::vector<QueueRow>{a, b}));
}

}  // namespace
}  // namespace jetdesk
