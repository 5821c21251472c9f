// SIGINT or SIGTERM in the middle of a run: the player stops its browsers
// (none of their processes and none of their profile folders stay behind)
// and still writes the report of what ran, in turn and with --jobs, and of
// what the signal kept from starting.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QTemporaryDir>

#include "tests/scriptplayer/junit_reader.h"
#include "tests/scriptplayer/listening_browser.h"
#include "tests/scriptplayer/player_run.h"
#include "tests/support/event_wait.h"
#include "tests/support/fixture_server.h"
#include "tests/support/player_pages.h"
#include "tests/support/player_process.h"

namespace {

using test_support::PlayerRunning;
using test_support::writeScript;

test_support::FixtureServer& server() { return test_support::playerPages(); }

struct InterruptCase {
    const char* label;
    int signal;
    bool jobs;  // two scripts at once, each by a child player
};

// The report holds two scripts, and in each a case failed for `reason`.
void expectTwoSuitesEndedBy(const test_support::JUnitReport& junit, const QString& reason) {
    ASSERT_TRUE(junit.wellFormed);
    ASSERT_EQ(junit.suites.size(), 2u);
    for (const auto& suite : junit.suites) {
        SCOPED_TRACE(suite.name.toStdString());
        bool ended = false;
        for (const auto& testCase : suite.cases)
            ended = ended || testCase.failureMessage.contains(reason);
        EXPECT_TRUE(ended);
    }
}

class InterruptTest : public testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptTest, LeavesNoBrowserBehindAndWritesTheReport) {
    const InterruptCase& c = GetParam();
    ASSERT_NE(server().port(), 0);
    server().clearRequests();
    QTemporaryDir dir;
    QStringList scripts;
    // Step 1 fills a field and then pauses ten minutes: the signal comes
    // in that pause.
    for (int n = 1; n <= 2; ++n)
        scripts << writeScript(dir, QStringLiteral("i%1.ini").arg(n),
                               server().url("/login.html").toStdString() +
                                   "\r\n填表文本|user|0|600\r\n填表文本|pass|0|0\r\n");
    const QString report = dir.filePath("report.xml");
    QStringList arguments{"--text", "x", "--report", report};
    if (c.jobs)
        arguments << "--jobs"
                  << "2";
    PlayerRunning player(arguments + scripts);
    // Every script that is to run has loaded its page (a --jobs child shows
    // its output only when it ends, so the page's request tells).
    if (c.jobs) {
        ASSERT_TRUE(test_support::waitFor(
            [&] {
                int loads = 0;
                for (const auto& request : server().requests())
                    loads += request.target == "/login.html";
                return loads == 2 || player.ended();
            },
            120000));
    } else {
        ASSERT_TRUE(player.waitForOutput("1/2  line 2", 120000)) << player.all();
    }
    ASSERT_FALSE(player.ended()) << player.all();
    const QList<qint64> processes = test_support::descendantsOf(player.pid());
    const QSet<QString> profiles = test_support::profileFoldersOf(processes);
    ASSERT_EQ(profiles.size(), c.jobs ? 2 : 1);
    for (const QString& profile : profiles) ASSERT_TRUE(QDir(profile).exists());

    player.signal(c.signal);
    ASSERT_TRUE(player.waitForEnd(60000)) << "the player did not end after the signal";
    EXPECT_EQ(player.exitCode(), 128 + c.signal) << player.all();
    const QString reason =
        QStringLiteral("interrupted by %1").arg(c.signal == SIGINT ? "SIGINT" : "SIGTERM");
    EXPECT_TRUE(player.out().contains(reason)) << player.all();
    EXPECT_TRUE(test_support::waitFor([&] { return test_support::allEnded(processes); }, 10000))
        << "a browser process outlived the player";
    for (const QString& profile : profiles)
        EXPECT_FALSE(QDir(profile).exists()) << profile.toStdString();

    // The report has every script that ran, each ended by the signal.
    const auto junit = test_support::readJUnit(report);
    ASSERT_NO_FATAL_FAILURE(expectTwoSuitesEndedBy(junit, reason));
    if (!c.jobs) {
        // The step before the signal is in it as done.
        ASSERT_FALSE(junit.suites[0].cases.empty());
        EXPECT_FALSE(junit.suites[0].cases[0].failed);
    }
}

// An endpoint with room for one script: the second script waits for the
// first, which pauses ten minutes, and the signal comes before it starts.
// The report still names it, as interrupted.
TEST(InterruptWaiting, AScriptTheSignalKeptFromStartingIsInTheReport) {
    ASSERT_NE(server().port(), 0);
    server().clearRequests();
    test_support::ListeningBrowser browser;
    ASSERT_NE(browser.port(), 0);
    QTemporaryDir dir;
    QStringList scripts;
    for (int n = 1; n <= 2; ++n)
        scripts << writeScript(
            dir, QStringLiteral("w%1.ini").arg(n),
            server().url("/login.html").toStdString() + "\r\n填表文本|user|0|600\r\n");
    const QString report = dir.filePath("report.xml");
    PlayerRunning player(QStringList{"--text", "x", "--report", report, "--jobs", "2", "--connect",
                                     browser.httpAddress() + QStringLiteral("  capacity=1")} +
                         scripts);
    ASSERT_TRUE(test_support::waitFor(
        [&] {
            for (const auto& request : server().requests())
                if (request.target == "/login.html") return true;
            return player.ended();
        },
        120000));
    ASSERT_FALSE(player.ended()) << player.all();

    player.signal(SIGINT);
    ASSERT_TRUE(player.waitForEnd(60000)) << "the player did not end after the signal";
    EXPECT_EQ(player.exitCode(), 128 + SIGINT) << player.all();
    EXPECT_TRUE(player.out().contains("interrupted by SIGINT: 1 script not played"))
        << player.all();
    int loads = 0;
    for (const auto& request : server().requests()) loads += request.target == "/login.html";
    EXPECT_EQ(loads, 1) << "the second script started";

    ASSERT_NO_FATAL_FAILURE(
        expectTwoSuitesEndedBy(test_support::readJUnit(report), "interrupted by SIGINT"));
}

INSTANTIATE_TEST_SUITE_P(Player, InterruptTest,
                         testing::Values(InterruptCase{"SigintInTurn", SIGINT, false},
                                         InterruptCase{"SigtermInTurn", SIGTERM, false},
                                         InterruptCase{"SigintWithJobs", SIGINT, true},
                                         InterruptCase{"SigtermWithJobs", SIGTERM, true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
