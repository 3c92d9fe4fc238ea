// The API over a real print service (its queue on the virtual plotter's fixture) and a job
// journal, through the web server on loopback: the queue with the window's texts, the
// history and its arguments, the totals, and uploads with every refusal.

#include "web/WebApi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "HttpTestClient.h"
#include "queue/EntryTexts.h"
#include "queue/ServiceFixture.h"
#include "web/PlotUpload.h"
#include "web/QueueServiceRoom.h"
#include "web/WebPage.h"
#include "web/WebServer.h"

namespace jetdesk {
namespace {

namespace fs = std::filesystem;

// A 64-character token that the server is started with. The wrong tokens the tests send have the
// same length, so only their content differs.
const std::string kToken(64, 'e');
// The upload limit handed to the API. The too-large upload sends 4097 bytes, and the streamed one
// declares far more.
constexpr uint64_t kMaxUploadBytes = 4096;
// 2024-05-01 10:00:00 UTC, ms since the epoch.
constexpr int64_t kMay1At10 = 1714557600000;
// Each journaled job ends one hour after it starts.
constexpr int64_t kHourMs = 3600 * 1000;

// Three finished jobs in a fresh journal, a room over the service's queue, and the API with the
// page on a server on a loopback port.
struct ApiFixture {
  test::ServiceFixture service;
  fs::path journalPath = service.dir.path() / "journal.sqlite";
  EventHub hub;
  RoomEvents events{service.clock, hub, {}};
  std::unique_ptr<QueueServiceRoom> room;
  WebRouter router;
  std::unique_ptr<WebServer> server;

  ApiFixture() {
    // Local time is set to UTC so the day boundaries in the totals match the UTC start times: two
    // jobs on 2024-05-01 and one a day later.
    setenv("TZ", "UTC", 1);
    tzset();
    // The same file twice, at 10:00 on May 1 and 10:00 on May 2, with a cancelled job between them
    // at 11:00.
    AddJob("/m/a.plt", kMay1At10, JobResult::kCompleted);
    AddJob("/m/b.plt", kMay1At10 + kHourMs, JobResult::kCancelled);
    AddJob("/m/a.plt", kMay1At10 + 24 * kHourMs, JobResult::kCompleted);
    service.service->AddObserver(events);
    room = std::make_unique<QueueServiceRoom>(*service.service, journalPath, events);
    AddWebApi(router, *room, WebApiSettings{kMaxUploadBytes});
    AddWebPage(router);
    // Port 0 lets the system pick a free port; Host() and every request read it back from Port().
    server = WebServer::Start(*ParseListenAddress("127.0.0.1:0"), {}, kToken, router);
  }

  void AddJob(const std::string& file, int64_t startedMs, JobResult result) const {
    JobJournal journal = JobJournal::Open(journalPath, startedMs);
    JobStart job;
    job.filePath = file;
    job.contentHash = std::string(64, '0');
    job.startedMs = startedMs;
    job.bandsTotal = 10;
    job.paperM = 1.5;
    const int64_t id = journal.BeginJob(job);
    // A cancelled job reports 5 where a completed one reports 10. The {7,0,0,0} of each job is
    // what the totals sum, so the two May 1 jobs give 14.
    journal.FinishJob(id, result, "", startedMs + kHourMs,
                      JobProgress{result == JobResult::kCompleted ? 10 : 5, 10, 0, {7, 0, 0, 0}});
  }

  ~ApiFixture() {
    // The server stops first, so no request reaches the room while it is torn down, and the
    // observer is removed only after the room is gone.
    server.reset();
    room.reset();
    service.service->RemoveObserver(events);
  }

  std::string Host() const { return "127.0.0.1:" + std::to_string(server->Port()); }

  // GET `target`; the status and the body parsed.
  std::pair<unsigned, OrderedJson> Get(const std::string& target) const {
    const test::HttpReply reply =
        test::Fetch(server->Port(), test::RequestText("GET", target, Host()));
    // Passing false turns off exceptions, so a body that is not JSON parses to a discarded value
    // instead of throwing.
    return {reply.status, OrderedJson::parse(reply.body, nullptr, false)};
  }

  test::HttpReply Upload(const std::string& name, std::string_view bytes,
                         const std::string& token = kToken) const {
    std::string target = "/api/v1/files?name=";
    // Every byte of the name is percent-encoded, so "/", control bytes and UTF-8 all reach the
    // server intact: '.' (0x2E) becomes %2E, from kHex[2] and kHex[14].
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : name) {
      const auto byte = static_cast<unsigned char>(c);
      target += std::string("%") + kHex[byte >> 4] + kHex[byte & 15];
    }
    return test::Fetch(server->Port(),
                       test::RequestText("POST", target, Host(),
                                         "Authorization: Bearer " + token + "\r\n", bytes));
  }
};

TEST(WebApi, TheQueueWithTheWindowsTexts) {
  ApiFixture f;
  ASSERT_TRUE(f.server);
  f.service.Drop("a.plt");
  f.service.Drop("b.plt");
  f.service.service->ScanWorkDirectory(true);
  // The order of Listing is the order the API must repeat, entry for entry.
  const std::vector<QueueRow> rows = f.service.service->queue.Listing();
  ASSERT_EQ(rows.size(), 2u);

  const auto [status, json] = f.Get("/api/v1/queue");
  ASSERT_EQ(status, 200u);
  // The API hands the page the window's own column titles, in the same order.
  ASSERT_EQ(json["columns"].size(), std::size(kColumnTitles));
  for (size_t i = 0; i < std::size(kColumnTitles); ++i) {
    EXPECT_EQ(json["columns"][i], kColumnTitles[i]);
  }
  // The whole dump is compared, so the order of the commands counts as much as their words and
  // titles.
  EXPECT_EQ(json["commands"].dump(),
            "[{\"word\":\"print\",\"title\":\"打印\"},{\"word\":\"hold\",\"title\":\"取消打印\"},"
            "{\"word\":\"add-copy\",\"title\":\"增加打印次数\"},"
            "{\"word\":\"remove-copy\",\"title\":\"减少打印次数\"},"
            "{\"word\":\"delete\",\"title\":\"删除\"}]");
  const OrderedJson& entries = json["entries"];
  ASSERT_EQ(entries.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const QueueEntry& entry = rows[i].entry;
    EXPECT_EQ(entries[i]["id"], static_cast<uint64_t>(rows[i].id));
    EXPECT_EQ(entries[i]["file"], entry.path);
    EXPECT_EQ(entries[i]["status"], StatusWord(entry.status));
    EXPECT_EQ(entries[i]["statusText"], StatusText(entry.status));
    EXPECT_EQ(entries[i]["copies"], entry.copies);
    EXPECT_EQ(entries[i]["sizeText"], SizeText(entry.size));
    // Freshly scanned entries carry no remark and no start position.
    EXPECT_EQ(entries[i]["remark"], "");
    EXPECT_TRUE(entries[i]["startCm"].is_null());
  }
}

TEST(WebApi, HistoryAndTotalsWithTheirArguments) {
  ApiFixture f;
  ASSERT_TRUE(f.server);
  struct Case {
    std::string target;
    unsigned status;
    std::vector<std::string> files;  // the jobs' files, newest first
  };
  // Newest first: May 2, then the cancelled 11:00 job, then 10:00 on May 1. A since of 10:00 plus
  // 1 ms leaves out only the job that started at exactly 10:00. A limit of 0 and one of 100000 are
  // both refused.
  const Case cases[] = {
      {"/api/v1/history", 200, {"/m/a.plt", "/m/b.plt", "/m/a.plt"}},
      {"/api/v1/history?limit=1", 200, {"/m/a.plt"}},
      {"/api/v1/history?file=b*", 200, {"/m/b.plt"}},
      {"/api/v1/history?since=" + std::to_string(kMay1At10 + 1), 200, {"/m/a.plt", "/m/b.plt"}},
      {"/api/v1/history?limit=0", 400, {}},
      {"/api/v1/history?limit=100000", 400, {}},
      {"/api/v1/history?since=yesterday", 400, {}},
  };
  for (const Case& c : cases) {
    const auto [status, json] = f.Get(c.target);
    EXPECT_EQ(status, c.status) << c.target;
    // Refused queries are checked for their status alone.
    if (status != 200) continue;
    std::vector<std::string> files;
    for (const auto& job : json["jobs"]) files.push_back(job["file"]);
    EXPECT_EQ(files, c.files) << c.target;
  }
  const auto [status, json] = f.Get("/api/v1/totals");
  ASSERT_EQ(status, 200u);
  // The expected 2.25 metres for May 1 is 1.5 plus half of 1.5, in step with the cancelled job
  // reporting 5 against 10. The dots are its 7 and the completed job's 7.
  EXPECT_EQ(json["days"].dump(),
            "[{\"day\":\"2024-05-01\",\"jobs\":2,\"paperM\":2.25,\"dots\":[14,0,0,0]},"
            "{\"day\":\"2024-05-02\",\"jobs\":1,\"paperM\":1.5,\"dots\":[7,0,0,0]}]");
  // An until of 12:00 on May 1 cuts off the May 2 job, leaving one day.
  EXPECT_EQ(f.Get("/api/v1/totals?until=" + std::to_string(kMay1At10 + 2 * kHourMs))
                .second["days"]
                .size(),
            1u);
}

TEST(WebApi, UploadsLandInTheWorkFolderOrAreRefused) {
  ApiFixture f;
  ASSERT_TRUE(f.server);
  const std::string plot = test::kPlots.at("a.plt");
  const std::string longest = std::string(kMaxUploadNameBytes - 4, 'n') + ".plt";
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;
    unsigned status;
    std::string placed;  // file name in the work folder; empty when refused
  };
  // The cases run in order against one work folder, so a.plt and the longest name are already
  // taken when their repeats arrive, and "../../a.plt" reduces to the taken a.plt and becomes a_2.
  // Each refusal has its own status: 400 for the name, 415 for the kind, 422 for junk content, 413
  // for size.
  const Case cases[] = {
      {"a plot file", "a.plt", plot, 201, "a.plt"},
      {"the same name again", "a.plt", plot, 201, "a_1.plt"},
      {"a folder before the name", "../../a.plt", plot, 201, "a_2.plt"},
      {"as long as a name may be", longest, plot, 201, longest},
      {"that name again, cut for its number", longest, plot, 201,
       std::string(kMaxUploadNameBytes - 6, 'n') + "_1.plt"},
      {"a name that is a folder", "../", plot, 400, ""},
      {"an absolute folder", "/", plot, 400, ""},
      {"a control byte", "a\x01.plt", plot, 400, ""},
      {"a mark that turns the text", "invoice\u202egnp.plt", plot, 400, ""},
      {"a C1 control", "a\u0085.plt", plot, 400, ""},
      {"a wrong kind", "notes.txt", plot, 415, ""},
      {"junk", "junk.plt", std::string(500, '\x02'), 422, ""},
      {"too large", "big.plt", std::string(kMaxUploadBytes + 1, ';'), 413, ""},
  };
  for (const Case& c : cases) {
    const test::HttpReply reply = f.Upload(c.name, c.bytes);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
    if (c.placed.empty()) continue;
    // The reply names the full path in the work folder.
    EXPECT_EQ(nlohmann::json::parse(reply.body)["file"], (f.service.work / c.placed).string())
        << c.what;
    EXPECT_EQ(test::ReadFileText(f.service.work / c.placed), c.bytes) << c.what;
  }
  // Five files were placed and no name starts with '.', so no refused upload left a temporary
  // file.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(f.service.work)) {
    ++files;
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
  EXPECT_EQ(files, 5u);
  // Without the token, or with a wrong one, nothing is written.
  EXPECT_EQ(f.Upload("c.plt", plot, "").status, 401u);
  EXPECT_EQ(f.Upload("c.plt", plot, std::string(64, 'f')).status, 401u);
  // c.plt is checked after both refused tries, so neither of them wrote it.
  EXPECT_FALSE(fs::exists(f.service.work / "c.plt"));
  // The service lists the uploads at its next scan.
  f.service.service->ScanWorkDirectory(true);
  // The five uploads become five queue entries.
  EXPECT_EQ(f.service.service->queue.Listing().size(), 5u);
}

TEST(WebApi, AnOversizedUploadIsRefusedBeforeItsBodyIsSent) {
  ApiFixture f;
  ASSERT_TRUE(f.server);
  test::HttpConnection connection("127.0.0.1", f.server->Port());
  // Only the head is sent, declaring 100000000 bytes. The 413 comes from the head alone, and the
  // body is never written.
  ASSERT_TRUE(connection.Send("POST /api/v1/files?name=big.plt HTTP/1.1\r\nHost: " + f.Host() +
                              "\r\nAuthorization: Bearer " + kToken +
                              "\r\nContent-Length: 100000000\r\n\r\n"));
  EXPECT_EQ(connection.Receive().status, 413u);
  // The work folder stays empty: not even a temporary file was made.
  EXPECT_TRUE(fs::is_empty(f.service.work));
}

TEST(WebApi, CommandsRunOnTheServicesThreadWithTheToken) {
  ApiFixture f;
  ASSERT_TRUE(f.server);
  const std::string path = f.service.Drop("a.plt");
  f.service.service->ScanWorkDirectory(true);
  const std::string id =
      std::to_string(static_cast<uint64_t>(f.service.service->queue.Listing()[0].id));
  // Answered once this thread, the service's, has run the command.
  const auto post = [&f](const std::string& target, const std::string& token) {
    return f.service
        .Serving([&f, target, token] {
          // For an empty token the Authorization header is left out entirely rather than sent
          // empty.
          return test::Fetch(
              f.server->Port(),
              test::RequestText("POST", target, f.Host(),
                                token.empty() ? "" : "Authorization: Bearer " + token + "\r\n"));
        })
        .status;
  };
  // Rows() is read afresh on each call, so every check sees the entry as the last command left it.
  const auto entry = [&f] { return f.service.service->queue.Rows().at(0); };
  ASSERT_EQ(entry().status, EntryStatus::kHeld);

  struct Case {
    std::string word;
    EntryStatus status;
    int copies;
  };
  // The steps build on one entry: print makes it waiting, hold brings it back to held, two
  // add-copy raise the copies from 1 to 3, and remove-copy lowers them to 2.
  const Case cases[] = {
      {"print", EntryStatus::kWaiting, 1},    {"hold", EntryStatus::kHeld, 1},
      {"add-copy", EntryStatus::kHeld, 2},    {"add-copy", EntryStatus::kHeld, 3},
      {"remove-copy", EntryStatus::kHeld, 2},
  };
  for (const Case& c : cases) {
    const std::string target = "/api/v1/queue/" + id + "/" + c.word;
    const QueueEntry before = entry();
    EXPECT_EQ(post(target, ""), 401u) << c.word;
    EXPECT_EQ(post(target, std::string(64, 'f')), 401u) << c.word;
    // Both refused posts leave the whole entry as it was, not just its status.
    EXPECT_EQ(entry(), before) << "refused " << c.word;
    EXPECT_EQ(post(target, kToken), 200u) << c.word;
    EXPECT_EQ(entry().status, c.status) << c.word;
    EXPECT_EQ(entry().copies, c.copies) << c.word;
  }
  // An unknown id, an unknown word, an id that is not a number and a missing word all answer 404.
  const std::vector<std::string> unknown = {"/api/v1/queue/999/print",
                                            "/api/v1/queue/" + id + "/explode",
                                            "/api/v1/queue/x/print", "/api/v1/queue/" + id};
  for (const std::string& target : unknown) {
    EXPECT_EQ(post(target, kToken), 404u) << target;
  }
  // Delete; the entry is gone for the next command.
  EXPECT_EQ(post("/api/v1/queue/" + id + "/delete", kToken), 200u);
  // A command on the deleted id now finds nothing, and the entry's file is gone from disk.
  EXPECT_EQ(post("/api/v1/queue/" + id + "/print", kToken), 404u);
  EXPECT_TRUE(f.service.service->queue.Rows().empty());
  EXPECT_FALSE(fs::exists(path));
}

// Every command answers with what it came to, as a value: done, refused with the reason
// the window would show (409), and never a message box on the plotter's PC.
TEST(WebApi, CommandsAnswerWhatTheyCameTo) {
  ApiFixture f;
  ASSERT_TRUE(f.server);
  PrintQueue& queue = f.service.service->queue;
  enum class State { kHeld, kWaiting, kPrinting };
  struct Case {
    State state;
    std::string word;  // with its query
    unsigned status;
    std::string reason;  // part of the 409's body
  };
  // The printing cases come last and share one entry: only one prints at a time.
  const Case cases[] = {
      {State::kHeld, "print", 200, ""},
      {State::kHeld, "start?cm=5", 200, ""},
      {State::kHeld, "delete", 200, ""},
      {State::kWaiting, "hold", 200, ""},
      {State::kWaiting, "add-copy", 200, ""},
      {State::kWaiting, "start?cm=5", 409, kStopBeforePositionMessage},
      {State::kPrinting, "add-copy", 409, ""},
      {State::kPrinting, "remove-copy", 409, ""},
      {State::kPrinting, "delete", 409, kStillPrintingMessage},
      {State::kPrinting, "start?cm=5", 409, kStopBeforePositionMessage},
      {State::kPrinting, "print", 200, ""},
      {State::kPrinting, "hold", 200, ""},
  };
  // Counts the files made, so each fresh entry gets a new name: e1.plt, e2.plt and so on.
  int files = 0;
  std::string printing;  // id of the printing entry, once there is one
  for (const Case& c : cases) {
    std::string id = printing;
    // Every held or waiting case gets a fresh entry, and the first printing case makes the one
    // that the rest share.
    if (c.state != State::kPrinting || printing.empty()) {
      const std::string name = "e" + std::to_string(++files) + ".plt";
      std::ofstream(f.service.work / name) << test::kPlots.at("a.plt");
      f.service.service->ScanWorkDirectory(true);
      // The last row of Listing is taken as the file just dropped.
      const QueueRow row = queue.Listing().back();
      id = std::to_string(static_cast<uint64_t>(row.id));
      if (c.state != State::kHeld) queue.Print(row.id);
      if (c.state == State::kPrinting) {
        queue.Priority(row.id);  // before the waiting ones
        // The assertion below checks that StartNextEntry picked this entry before any command is
        // sent.
        queue.StartNextEntry();
        ASSERT_EQ(queue.Entry(row.id)->status, EntryStatus::kPrinting);
        printing = id;
      }
    }
    const test::HttpReply reply = f.service.Serving([&f, &id, &c] {
      return test::Fetch(
          f.server->Port(),
          test::RequestText("POST", "/api/v1/queue/" + id + "/" + c.word, f.Host(),
                            std::string("Authorization: Bearer ") + kToken + "\r\n"));
    });
    EXPECT_EQ(reply.status, c.status) << c.word << " " << reply.body;
    // Only the 409s that carry a window message check the body; the copy refusals check the status
    // alone.
    if (!c.reason.empty()) {
      EXPECT_NE(reply.body.find(c.reason), std::string::npos) << reply.body;
    }
  }
  // None of the refusals opened a message box on the plotter's PC.
  EXPECT_TRUE(f.service.prompt.messages.empty());
}

TEST(WebApi, ThePageIsServedFromTheProgram) {
  ApiFixture f;
  ASSERT_TRUE(f.server);
  struct Case {
    const char* target;
    unsigned status;
    const char* type;     // start of the Content-Type
    const char* content;  // something the body holds
  };
  // Every path outside the page's own files, the dot-dot one included, is answered with a JSON
  // 404.
  const Case cases[] = {
      {"/", 200, "text/html", "page.js"},
      {"/index.html", 200, "text/html", "lang=\"zh-CN\""},
      {"/page.js", 200, "text/javascript", "api/v1/queue"},
      {"/page.css", 200, "text/css", "table"},
      {"/favicon.svg", 200, "image/svg+xml", "<svg"},
      {"/../src/web/page/index.html", 404, "application/json", "error"},
      {"/missing.html", 404, "application/json", "error"},
  };
  for (const Case& c : cases) {
    const test::HttpReply reply =
        test::Fetch(f.server->Port(), test::RequestText("GET", c.target, f.Host()));
    EXPECT_EQ(reply.status, c.status) << c.target;
    EXPECT_NE(reply.headers.find(std::string("Content-Type: ") + c.type), std::string::npos)
        << c.target << "\n"
        << reply.headers;
    EXPECT_NE(reply.body.find(c.content), std::string::npos) << c.target;
    // The Content-Security-Policy header is on every answer, the 404s too.
    EXPECT_NE(reply.headers.find("Content-Security-Policy: default-src 'self'"), std::string::npos)
        << c.target;
  }
}

}  // namespace
}  // namespace jetdesk
