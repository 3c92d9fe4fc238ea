// The window serves the print room's page: the page sees the window's queue, a command
// given on the page with the token reaches the window, and what is done in the window
// reaches the page's event stream.

#include <QTest>
#include <chrono>
#include <future>

#include "GuiTestSupport.h"
#include "HttpTestClient.h"
#include "queue/QueueService.h"
#include "queueview/CFileView.h"
#include "shell/CMainFrame.h"
#include "web/WebService.h"
#include "web/WebToken.h"

namespace jetdesk::guitest {
namespace {

QString U(const char* text) {
  return QString::fromUtf8(text);
}

// The port of `address`, "http://HOST:PORT/".
uint16_t PortOf(const std::string& address) {
  const size_t colon = address.rfind(':');
  return static_cast<uint16_t>(std::stoi(address.substr(colon + 1)));
}

}  // namespace

class WebPageTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void thePageFollowsTheWindowsQueueBothWays() {
    SessionFixture fixture;
    fixture.webListen = "127.0.0.1:0";
    QVERIFY(fixture.Start());
    WebService* web = fixture.session->Web();
    QVERIFY(web != nullptr);
    const uint16_t port = PortOf(web->Address());
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::optional<std::string> token = WebTokenAt(fixture.WebTokenPath());
    QVERIFY(token.has_value());
    CFileView& view = *fixture.session->Frame()->QueueView();
    fixture.AddPlotFile("a.plt");
    fixture.RunTimersAfter(kFirstScanAfterMs);
    QCOMPARE(view.model()->rowCount(), 1);
    const std::string id =
        std::to_string(static_cast<uint64_t>(fixture.session->Service()->queue.Listing()[0].id));

    // The page lists the window's entry with the window's text; reading needs no token.
    const test::HttpReply listing =
        test::Fetch(port, test::RequestText("GET", "/api/v1/queue", host));
    QCOMPARE(listing.status, 200u);
    QVERIFY(listing.body.find("a.plt") != std::string::npos);
    QVERIFY(listing.body.find("不打印") != std::string::npos);

    // A command from the page: refused without the token, shown in the window with it.
    const std::string print = "/api/v1/queue/" + id + "/print";
    QCOMPARE(test::Fetch(port, test::RequestText("POST", print, host)).status, 401u);
    SessionFixture::DeliverQueued();
    QCOMPARE(view.model()->index(0, 0).data().toString(), U("不打印"));
    const std::string bearer = "Authorization: Bearer " + *token + "\r\n";
    // Answered once the window's thread has run it.
    auto answer = std::async(std::launch::async, [port, &print, &host, &bearer] {
      return test::Fetch(port, test::RequestText("POST", print, host, bearer)).status;
    });
    QVERIFY(SessionFixture::Eventually([&answer] {
      return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    QCOMPARE(answer.get(), 200u);
    QVERIFY(SessionFixture::Eventually(
        [&view] { return view.model()->index(0, 0).data().toString() == U("等待打印"); }));

    // The window's own command reaches the page's event stream.
    test::HttpConnection events("127.0.0.1", port);
    QVERIFY(events.Send("GET /api/v1/events HTTP/1.0\r\nHost: " + host + "\r\n\r\n"));
    QVERIFY(events.ReceiveUntil("event: hello\n") != std::string::npos);
    view.selectRow(0);
    fixture.session->Frame()->Action(32772)->trigger();  // hold
    QCOMPARE(view.model()->index(0, 0).data().toString(), U("不打印"));
    const size_t changed = events.ReceiveUntil("event: entry-changed\n");
    QVERIFY2(changed != std::string::npos, events.Received().c_str());
    QVERIFY(events.ReceiveUntil("\"held\"", changed) != std::string::npos);
  }
};

QObject* NewWebPageTest() {
  return new WebPageTest;
}

}  // namespace jetdesk::guitest

#include "WebPageTest.moc"
