// The player's own browser dies in the middle of a script (it crashed, or
// something killed it): that script fails with the reason, and the scripts
// after it play in a browser started again, with nothing of the lost one
// left behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/scriptplayer/junit_reader.h"
#include "tests/scriptplayer/player_run.h"
#include "tests/support/event_wait.h"
#include "tests/support/fixture_server.h"
#include "tests/support/player_pages.h"
#include "tests/support/player_process.h"

namespace {

using test_support::PlayerRunning;
using test_support::writeScript;

// The processes that `pid` started itself.
QList<qint64> childrenOf(qint64 pid) {
    QList<qint64> found;
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly)) return found;
    for (const QByteArray& id : children.readAll().simplified().split(' '))
        if (!id.isEmpty()) found << id.toLongLong();
    return found;
}

TEST(PlayerBrowserLost, OnlyTheScriptItHappenedInFails) {
    test_support::FixtureServer& server = test_support::playerPages();
    ASSERT_NE(server.port(), 0);
    QTemporaryDir dir;
    // The first script pauses ten minutes after its first step: the browser
    // is killed in that pause.
    const QStringList scripts{writeScript(dir, "first.ini",
                                          server.url("/login.html").toStdString() +
                                              "\r\n填表文本|user|0|600\r\n填表文本|pass|0|0\r\n"),
                              writeScript(dir, "second.ini",
                                          server.url("/login.html").toStdString() +
                                              "\r\n填表文本|user|0|0\r\n点击按钮|login|0|0\r\n")};
    const QString report = dir.filePath("report.xml");
    PlayerRunning player(QStringList{"--text", "x", "--report", report} + scripts);
    ASSERT_TRUE(player.waitForOutput("1/2  line 2", 120000)) << player.all();
    const QList<qint64> browsers = childrenOf(player.pid());
    ASSERT_EQ(browsers.size(), 1) << player.all();
    const QList<qint64> lost = test_support::descendantsOf(player.pid());
    const QSet<QString> lostProfiles = test_support::profileFoldersOf(lost);
    ASSERT_EQ(lostProfiles.size(), 1);

    ::kill(pid_t(browsers.front()), SIGKILL);
    ASSERT_TRUE(player.waitForEnd(120000)) << player.all();
    EXPECT_EQ(player.exitCode(), 3) << player.all();
    EXPECT_TRUE(player.out().contains("the browser went away: starting it again")) << player.all();
    EXPECT_TRUE(server.waitForRequest("/next.html?user=x")) << player.all();
    for (const QString& profile : lostProfiles)
        EXPECT_FALSE(QDir(profile).exists()) << profile.toStdString();

    const auto junit = test_support::readJUnit(report);
    ASSERT_TRUE(junit.wellFormed);
    ASSERT_EQ(junit.suites.size(), 2u);
    EXPECT_GT(junit.suites[0].failures, 0);
    bool wentAway = false;
    for (const auto& testCase : junit.suites[0].cases)
        wentAway = wentAway || testCase.failureMessage.contains("the browser went away");
    EXPECT_TRUE(wentAway) << player.all();
    EXPECT_EQ(junit.suites[1].failures, 0) << player.all();
}

}  // namespace
