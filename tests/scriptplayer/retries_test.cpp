// --retries plays a failed script again on a fresh page and reports one that
// then passes as flaky; --durations starts the scripts that took longest in
// an earlier report first.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/scriptplayer/junit_reader.h"
#include "tests/support/fixture_server.h"
#include "tests/support/player_pages.h"
#include "tests/support/player_process.h"

namespace {

using test_support::readJUnit;
using test_support::runScriptPlayer;
using test_support::writeScript;

// Every test here shares the fixture pages from playerPages(); a port of 0 means they could not be
// served, so each test checks it first.
test_support::FixtureServer& server() { return test_support::playerPages(); }

// One row of the retry table: the page the script opens, the count passed to --retries, and the
// exit code, number of tries and flaky mark that the run must show.
struct RetryCase {
    const char* label;
    const char* page;  // flaky.html has its button from the second visit on
    int retries;
    int exitCode;
    int attempts;
    bool flaky;
};

class RetryTest : public testing::TestWithParam<RetryCase> {};

TEST_P(RetryTest, PlaysAFailedScriptAgainAndTellsFlakyOnes) {
    const RetryCase& c = GetParam();
    ASSERT_NE(server().port(), 0);
    QTemporaryDir dir;
    const QString path = writeScript(
        dir, "f.ini",
        server().url(c.page).toStdString() + "\r\n填表文本|script|0|0\r\n点击按钮|send|0|0\r\n");
    const QString report = dir.filePath("f.xml");
    // --timeout 1 keeps the try on a page without the "send" button short, so the failing rows end
    // soon.
    const auto run = runScriptPlayer({"--text", "x", "--timeout", "1", "--retries",
                                      QString::number(c.retries), "--report", report, path});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
    // Each try prints a line of the script's name followed by its address, so counting "f.ini:
    // http" counts the tries.
    EXPECT_EQ(run.out.count("f.ini: http"), c.attempts) << run.out.toStdString();
    EXPECT_EQ(run.out.contains("f.ini: flaky: passed on attempt 2"), c.flaky)
        << run.out.toStdString();
    const auto junit = readJUnit(report);
    ASSERT_EQ(junit.suites.size(), 1u);
    const auto& suite = junit.suites[0];
    EXPECT_EQ(suite.properties.value("attempts"), QString::number(c.attempts));
    EXPECT_EQ(suite.properties.value("flaky"), c.flaky ? "true" : "false");
    // However many tries there were, the report holds one suite for the script, with one failure
    // only when the last try failed.
    EXPECT_EQ(suite.failures, c.exitCode == 0 ? 0 : 1);
}

// For example, FlakyPassesOnTheRetry: with --retries 1 the first visit to flaky.html fails and the
// second passes, so the exit code is 0, there are 2 attempts and the script is flaky;
// AlwaysFailingUsesEveryRetry plays 1 + 2 = 3 times and still exits 1.
INSTANTIATE_TEST_SUITE_P(
    Player, RetryTest,
    testing::Values(RetryCase{"FlakyWithoutRetriesFails", "/flaky.html", 0, 1, 1, false},
                    RetryCase{"FlakyPassesOnTheRetry", "/flaky.html", 1, 0, 2, true},
                    RetryCase{"AlwaysFailingUsesEveryRetry", "/login.html", 2, 1, 3, false},
                    RetryCase{"PassingIsPlayedOnce", "/jobs.html", 2, 0, 1, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PlayerDurations, StartsTheLongestScriptsFirst) {
    ASSERT_NE(server().port(), 0);
    QTemporaryDir dir;
    QStringList scripts;
    for (const char* name : {"a.ini", "b.ini", "c.ini", "new.ini"})
        scripts << writeScript(dir, name, server().url("/login.html").toStdString() + "\r\n");
    // An earlier run: b took longest, then c, then a; new.ini was not in it.
    QFile earlier(dir.filePath("earlier.xml"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    // Times 1.5 for a, 9.25 for b and 4 for c give the order b, c, a; new.ini has no time and must
    // start before all of them.
    earlier.write(QStringLiteral("<?xml version=\"1.0\"?>\n<testsuites>\n"
                                 "<testsuite name=\"%1\" tests=\"0\" time=\"1.5\"/>\n"
                                 "<testsuite name=\"%2\" tests=\"0\" time=\"9.25\"/>\n"
                                 "<testsuite name=\"%3\" tests=\"0\" time=\"4\"/>\n"
                                 "</testsuites>\n")
                      .arg(scripts[0], scripts[1], scripts[2])
                      .toUtf8());
    earlier.close();
    const QString report = dir.filePath("now.xml");
    const auto run = runScriptPlayer(
        QStringList{"--durations", earlier.fileName(), "--report", report} + scripts);
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const auto junit = readJUnit(report);
    ASSERT_EQ(junit.suites.size(), 4u);
    // By the times they started.
    std::vector<std::pair<QDateTime, QString>> starts;
    for (const auto& suite : junit.suites) starts.emplace_back(suite.timestamp, suite.name);
    // Pairs sort by start time first, and by name only when two scripts started at the same
    // moment.
    std::sort(starts.begin(), starts.end());
    const QStringList expected{scripts[3], scripts[1], scripts[2], scripts[0]};
    for (int n = 0; n < 4; ++n) EXPECT_EQ(starts[std::size_t(n)].second, expected[n]) << n;

    // A --durations file that does not exist ends the run with exit code 2 and says it cannot read
    // the file.
    const auto unreadable =
        runScriptPlayer({"--durations", dir.filePath("none.xml"), scripts[0]}, 30000);
    EXPECT_EQ(unreadable.exitCode, 2);
    EXPECT_TRUE(unreadable.err.contains("--durations: cannot read"))
        << unreadable.err.toStdString();
}

}  // namespace
