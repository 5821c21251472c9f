// Playing at a DevTools endpoint that already listens: a Chromium that the
// test starts with --remote-debugging-port on 127.0.0.1, reached by its
// http:// address or its ws:// browser address; endpoints that do not answer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "tests/scriptplayer/listening_browser.h"
#include "tests/scriptplayer/player_run.h"
#include "tests/support/event_wait.h"
#include "tests/support/fixture_server.h"
#include "tests/support/player_pages.h"
#include "tests/support/player_process.h"

namespace {

using test_support::ListeningBrowser;
using test_support::runScriptPlayer;
using test_support::writeScript;

test_support::FixtureServer& server() { return test_support::playerPages(); }

struct EndpointCase {
    const char* label;
    bool socket;  // the ws:// browser address instead of http://
};

class ConnectTest : public testing::TestWithParam<EndpointCase> {};

TEST_P(ConnectTest, PlaysInAPageOfItsOwnAndClosesIt) {
    ASSERT_NE(server().port(), 0);
    server().clearRequests();
    ListeningBrowser browser;
    ASSERT_NE(browser.port(), 0) << "the browser did not open its debugging port";
    const QStringList pagesBefore = browser.pageUrls();
    QTemporaryDir dir;
    const QString path = writeScript(dir, "c.ini",
                                     server().url("/login.html").toStdString() +
                                         "\r\n填表文本|user|0|0\r\n点击按钮|登录|3|0\r\n");
    const QString endpoint = GetParam().socket ? browser.socketAddress() : browser.httpAddress();
    const auto run = runScriptPlayer({"--connect", endpoint, "--text", "远程", path});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(server().waitForRequest("/next.html?user=%E8%BF%9C%E7%A8%8B"));
    // The player's page is gone again; the browser's own page is left alone.
    // (The browser may list a closed target for a moment.)
    EXPECT_TRUE(test_support::waitFor([&] { return browser.pageUrls() == pagesBefore; }, 10000))
        << browser.pageUrls().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Player, ConnectTest,
                         testing::Values(EndpointCase{"HttpAddress", false},
                                         EndpointCase{"BrowserSocketAddress", true}),
                         [](const testing::TestParamInfo<EndpointCase>& info) {
                             return std::string(info.param.label);
                         });

TEST(PlayerConnect, AnEndpointThatDoesNotAnswerGivesStatusThree) {
    ASSERT_NE(server().port(), 0);
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedPort = QString::number(closed.serverPort());
    closed.close();
    QTemporaryDir dir;
    const QString path = writeScript(dir, "c.ini", "http://127.0.0.1/\r\n点击链接|x|3|0\r\n");
    const QString endpoints[] = {
        "http://127.0.0.1:" + closedPort,                        // nobody listens
        "ws://127.0.0.1:" + closedPort + "/devtools/browser/x",  // nobody listens
        server().url(""),                                        // not a DevTools endpoint
    };
    for (const QString& endpoint : endpoints) {
        SCOPED_TRACE(endpoint.toStdString());
        const auto run = runScriptPlayer({"--connect", endpoint, path});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 3);
        // The address once, then why: never the reason nested in the address.
        EXPECT_TRUE(
            run.err.startsWith("scriptplayer: cannot use the browser at " + endpoint + ": "))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("at cannot")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

// An endpoint that takes the connection and never answers (a hung host, a
// queue that does not move): the player gives up when --connect-timeout says,
// and says so.
TEST(PlayerConnect, ADeadEndpointFailsWithinItsConnectBound) {
    QTcpServer silent;  // the system accepts; nobody ever answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    const QString path = writeScript(dir, "c.ini", "http://127.0.0.1/\r\n点击链接|x|3|0\r\n");
    const QString port = QString::number(silent.serverPort());
    for (const QString& endpoint :
         {"http://127.0.0.1:" + port, "ws://127.0.0.1:" + port + "/devtools/browser/x"}) {
        SCOPED_TRACE(endpoint.toStdString());
        // Far below the default bound of five minutes.
        const auto run =
            runScriptPlayer({"--connect", endpoint, "--connect-timeout", "2", path}, 90000);
        ASSERT_TRUE(run.finished) << "the player did not keep to --connect-timeout";
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_TRUE(run.err.contains("no browser within --connect-timeout 2 s"))
            << run.err.toStdString();
    }
}

// The browser at the endpoint dies while a script pauses: the run ends at
// once with the reason and after how long the session ended.
TEST(PlayerConnect, ABrowserKilledUnderConnectEndsTheRunWithTheReason) {
    ASSERT_NE(server().port(), 0);
    ListeningBrowser browser;
    ASSERT_NE(browser.port(), 0);
    QTemporaryDir dir;
    const QString path = writeScript(dir, "k.ini",
                                     server().url("/login.html").toStdString() +
                                         "\r\n填表文本|user|0|600\r\n填表文本|pass|0|0\r\n");
    test_support::PlayerRunning player({"--connect", browser.httpAddress(), "--text", "x", path});
    ASSERT_TRUE(player.waitForOutput("1/2  line 2", 120000)) << player.all();
    browser.kill();
    ASSERT_TRUE(player.waitForEnd(60000)) << "the player hung after the browser died";
    EXPECT_EQ(player.exitCode(), 3);
    EXPECT_TRUE(player.out().contains(QStringLiteral("2/2  line 3  填表文本  \"pass\"  failed")))
        << player.all();
    EXPECT_TRUE(
        player.out().contains("the browser went away: the endpoint ended the session after"))
        << player.all();
}

}  // namespace
