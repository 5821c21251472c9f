// Playing on several DevTools endpoints at once: two Chromiums that the test
// starts with a debugging port, given by repeated --connect or in an
// endpoints file with capacities. Every endpoint takes scripts, none takes
// more at once than its capacity (read back from the report's endpoint
// properties and timestamps), --jobs bounds them all, and the summary adds
// up each endpoint's scripts as the report has them.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/scriptplayer/endpoint_overlap.h"
#include "tests/scriptplayer/junit_reader.h"
#include "tests/scriptplayer/listening_browser.h"
#include "tests/support/fixture_server.h"
#include "tests/support/player_pages.h"
#include "tests/support/player_process.h"

namespace {

using test_support::ListeningBrowser;
using test_support::readJUnit;
using test_support::runScriptPlayer;
using test_support::writeScript;

test_support::FixtureServer& server() { return test_support::playerPages(); }

struct SpreadCase {
    const char* label;
    bool file;         // an endpoints file, else --connect twice
    int capacityA;     // 0: none given
    QStringList jobs;  // --jobs, if any
    int mostAtOnce;    // in all
};

class EndpointSpreadTest : public testing::TestWithParam<SpreadCase> {};

TEST_P(EndpointSpreadTest, EveryEndpointUsedNoneAboveItsCapacity) {
    const SpreadCase& c = GetParam();
    ASSERT_NE(server().port(), 0);
    ListeningBrowser a;
    ListeningBrowser b;
    ASSERT_NE(a.port(), 0);
    ASSERT_NE(b.port(), 0);
    QTemporaryDir dir;
    QStringList arguments{"--text", "x", "--timeout", "1", "--retries", "1"};
    const QString lineA =
        a.httpAddress() + (c.capacityA ? QStringLiteral("  capacity=%1").arg(c.capacityA) : "");
    if (c.file) {
        QFile file(dir.filePath("endpoints.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            ("# two local browsers\n\n" + lineA + "\n   \n" + b.socketAddress() + "\n").toUtf8());
        file.close();
        arguments << "--endpoints" << file.fileName();
    } else {
        arguments << "--connect" << lineA << "--connect" << b.socketAddress();
    }
    arguments << c.jobs;
    // Five that pass, one that passes when played again (flaky.html has its
    // button from a browser's second visit on) and one that fails.
    QStringList scripts;
    for (int n = 1; n <= 5; ++n)
        scripts << writeScript(dir, QStringLiteral("p%1.ini").arg(n),
                               server().url("/login.html").toStdString() +
                                   "\r\n填表文本|user|0|3\r\n填表文本|pass|0|0\r\n");
    scripts << writeScript(dir, "flaky.ini",
                           server().url("/flaky.html").toStdString() +
                               "\r\n填表文本|script|0|0\r\n点击按钮|send|0|0\r\n");
    scripts << writeScript(
        dir, "fails.ini",
        server().url("/login.html").toStdString() + "\r\n点击按钮|missing|0|0\r\n");
    const QString report = dir.filePath("r.xml");
    const auto run = runScriptPlayer(arguments << "--report" << report << scripts, 600000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("7 scripts: 6 played through (1 flaky), 1 failed"))
        << run.out.toStdString();

    const auto junit = readJUnit(report);
    ASSERT_EQ(junit.suites.size(), 7u);
    QMap<QString, int> scriptsAt;
    for (const auto& suite : junit.suites) {
        ASSERT_TRUE(suite.timestamp.isValid()) << suite.name.toStdString();
        ++scriptsAt[suite.properties.value("endpoint")];
    }
    const QString shownB = b.socketAddress();
    EXPECT_GT(scriptsAt.value(a.httpAddress()), 0) << "endpoint A took nothing";
    EXPECT_GT(scriptsAt.value(shownB), 0) << "endpoint B took nothing";
    EXPECT_EQ(scriptsAt.value(a.httpAddress()) + scriptsAt.value(shownB), 7);

    const QMap<QString, int> most = test_support::mostAtOncePerEndpoint(junit);
    EXPECT_LE(most.value(a.httpAddress()), std::max(1, c.capacityA));
    // Each script holds its page for three seconds or more: a capacity of
    // two is used.
    if (c.capacityA > 1) {
        EXPECT_EQ(most.value(a.httpAddress()), c.capacityA);
    }
    EXPECT_LE(most.value(shownB), 1);
    test_support::JUnitReport all = junit;
    for (auto& suite : all.suites) suite.properties["endpoint"] = "any";
    EXPECT_LE(test_support::mostAtOncePerEndpoint(all).value("any"), c.mostAtOnce);

    // A summary line per endpoint that adds up to what the report says.
    static const QRegularExpression total(QStringLiteral(
        "^at (\\S+): (\\d+) scripts?, (\\d+) passed(?: \\((\\d+) flaky\\))?, (\\d+) failed, "
        "[0-9.]+ s waiting for a browser, [0-9.]+ s playing$"));
    int passed = 0;
    int flaky = 0;
    int failed = 0;
    QStringList endpoints;
    for (const QString& line : run.out.split('\n')) {
        const auto match = total.match(line);
        if (!match.hasMatch()) continue;
        endpoints << match.captured(1);
        EXPECT_EQ(match.captured(2).toInt(), scriptsAt.value(match.captured(1)))
            << line.toStdString();
        passed += match.captured(3).toInt();
        flaky += match.captured(4).toInt();
        failed += match.captured(5).toInt();
    }
    endpoints.sort();
    QStringList expected{a.httpAddress(), shownB};
    expected.sort();
    EXPECT_EQ(endpoints, expected) << run.out.toStdString();
    EXPECT_EQ(passed, 6);
    EXPECT_EQ(flaky, 1);
    EXPECT_EQ(failed, 1);
}

INSTANTIATE_TEST_SUITE_P(Player, EndpointSpreadTest,
                         testing::Values(
                             // Without --jobs as many play at once as the capacities add up to.
                             SpreadCase{"FileWithACapacity", true, 2, {}, 3},
                             // --jobs bounds them all: one at a time, still on both endpoints.
                             SpreadCase{"RepeatedConnectOneAtATime", false, 0, {"--jobs", "1"}, 1}),
                         [](const testing::TestParamInfo<SpreadCase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
