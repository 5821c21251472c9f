// --jobs: several scripts played at once, each in a page of its own, with
// one summary and one report at the end.
#include <gtest/gtest.h>

#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "tests/scriptplayer/junit_reader.h"
#include "tests/scriptplayer/player_run.h"
#include "tests/support/fixture_server.h"
#include "tests/support/player_process.h"

namespace {

using test_support::readJUnit;
using test_support::runScriptPlayer;
using test_support::writeScript;

// The queries of the forms that the jobs.html pages sent.
std::vector<QUrlQuery> sentForms(const test_support::FixtureServer& server) {
    std::vector<QUrlQuery> forms;
    for (const auto& request : server.requests())
        if (request.target.startsWith("/submit/jobs?"))
            forms.emplace_back(
                QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)));
    return forms;
}

TEST(PlayerJobs, PlaysEightScriptsFourAtOnceEachInItsOwnPage) {
    test_support::FixtureServer server(QStringLiteral(FIXTURE_DIR "/player"));
    ASSERT_NE(server.port(), 0);
    QTemporaryDir dir;
    QStringList scripts;
    for (int n = 1; n <= 8; ++n) {
        // Each page is opened for script n and sends the name that the
        // script writes into it: a page shared by two scripts would send a
        // pair that does not match. Scripts 7 and 8 look for a button that
        // is not there.
        const std::string k = std::to_string(n);
        std::string text = server.url(QStringLiteral("/jobs.html?n=%1").arg(n)).toStdString() +
                           "\r\n执行脚本|document.getElementById('script').value = '" + k +
                           "'|JavaScript|1\r\n";
        if (n > 6) text += "点击按钮|missing|0|0\r\n";
        text += "点击按钮|send|0|0\r\n";
        scripts << writeScript(dir, QStringLiteral("s%1.ini").arg(n), text);
    }
    const QString report = dir.filePath("all.xml");
    const auto run = runScriptPlayer(
        QStringList{"--jobs", "4", "--timeout", "1", "--report", report} + scripts, 300000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();

    // Six forms were sent, each from the page of the script that filled it.
    QSet<QString> sent;
    for (const QUrlQuery& query : sentForms(server)) {
        EXPECT_EQ(query.queryItemValue("script"), query.queryItemValue("page"));
        sent << query.queryItemValue("script");
    }
    EXPECT_EQ(sent, (QSet<QString>{"1", "2", "3", "4", "5", "6"}));

    // Each script's output is one block, and its summary is right.
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const QString path = scripts[n - 1];
        qsizetype header = -1;
        for (qsizetype i = 0; i < lines.size() && header < 0; ++i)
            if (lines[i].startsWith(path + ": http")) header = i;
        ASSERT_GE(header, 0) << run.out.toStdString();
        ASSERT_LT(header + 1, lines.size());
        EXPECT_TRUE(lines[header + 1].startsWith(n > 6 ? "1/3" : "1/2"))
            << lines[header + 1].toStdString();
        const QString summary =
            n > 6 ? path + ": 1 of 3 steps ok, 1 failed, 1 not played" : path + ": 2 of 2 steps ok";
        EXPECT_TRUE(run.out.contains(summary)) << summary.toStdString();
    }
    EXPECT_TRUE(run.out.trimmed().endsWith("8 scripts: 6 played through, 2 failed"))
        << run.out.toStdString();

    // One report with a suite per script, in the order they were given.
    const auto junit = readJUnit(report);
    ASSERT_TRUE(junit.wellFormed);
    ASSERT_EQ(junit.suites.size(), 8u);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(junit.suites[n - 1].name, scripts[n - 1]);
        EXPECT_EQ(junit.suites[n - 1].failures, n > 6 ? 1 : 0);
        EXPECT_EQ(junit.suites[n - 1].tests, n > 6 ? 3 : 2);
    }
}

// A player of a --jobs run that dies in the middle of its share: the
// scripts it finished keep their suites in the report, and the one it never
// reported gets a failed suite that says why.
TEST(PlayerJobs, AShareWhosePlayerDiesKeepsWhatItFinished) {
    test_support::FixtureServer server(QStringLiteral(FIXTURE_DIR "/player"));
    ASSERT_NE(server.port(), 0);
    QTemporaryDir dir;
    const std::string page = server.url("/login.html").toStdString() + "\r\n";
    // Two players: the first plays s1, then s3, which pauses ten minutes
    // after its first step; the second plays s2.
    const QStringList scripts{
        writeScript(dir, "s1.ini", page + "填表文本|user|0|0\r\n"),
        writeScript(dir, "s2.ini", page + "填表文本|user|0|0\r\n"),
        writeScript(dir, "s3.ini", page + "填表文本|user|0|600\r\n填表文本|pass|0|0\r\n")};
    const QString report = dir.filePath("all.xml");
    test_support::PlayerRunning run(
        QStringList{"--jobs", "2", "--text", "x", "--time-scale", "1", "--report", report} +
        scripts);
    // The first share's player, and the report it writes as it goes.
    qint64 player = 0;
    QString share;
    ASSERT_TRUE(test_support::waitFor(
        [&] {
            for (const qint64 pid : test_support::descendantsOf(run.pid())) {
                const QList<QByteArray> arguments = test_support::commandLineOf(pid).split('\0');
                const qsizetype at = arguments.indexOf("--report");
                if (!arguments.contains("--") || !arguments.contains(scripts[2].toLocal8Bit()) ||
                    at < 0 || at + 1 >= arguments.size())
                    continue;
                player = pid;
                share = QString::fromLocal8Bit(arguments[at + 1]);
            }
            return player != 0;
        },
        60000))
        << run.all();
    ASSERT_TRUE(test_support::waitFor(
        [&] {
            const auto part = test_support::readJUnit(share);
            return part.wellFormed && part.suites.size() == 1;
        },
        60000))
        << run.all();
    const QList<qint64> browser = test_support::descendantsOf(player);
    const QSet<QString> profiles = test_support::profileFoldersOf(browser);
    ASSERT_EQ(profiles.size(), 1);
    ::kill(pid_t(player), SIGKILL);
    ASSERT_TRUE(run.waitForEnd(60000)) << run.all();
    for (const qint64 pid : browser)
        if (test_support::processRuns(pid)) ::kill(pid_t(pid), SIGKILL);
    // The dead player's browser profile went with the run.
    for (const QString& profile : profiles)
        EXPECT_FALSE(QDir(profile).exists()) << profile.toStdString();

    EXPECT_NE(run.exitCode(), 0);
    EXPECT_TRUE(run.out().contains(scripts[0] + ", " + scripts[2] + ": the player crashed"))
        << run.all();
    EXPECT_TRUE(run.out().contains("3 scripts: 2 played through, 1 failed")) << run.all();
    const auto junit = readJUnit(report);
    ASSERT_TRUE(junit.wellFormed);
    ASSERT_EQ(junit.suites.size(), 3u) << run.all();
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(junit.suites[n].name, scripts[n]);
        EXPECT_EQ(junit.suites[n].failures, n == 2 ? 1 : 0);
    }
    ASSERT_FALSE(junit.suites[2].cases.empty());
    EXPECT_EQ(junit.suites[2].cases.front().failureMessage, "the player crashed");
}

// With --jobs the scripts really play at the same time: from the report's
// timestamps, each script's run overlaps the other's; in turn they do not.
TEST(PlayerJobs, ScriptsPlayAtTheSameTimeOnlyWithJobs) {
    test_support::FixtureServer server(QStringLiteral(FIXTURE_DIR "/player"));
    ASSERT_NE(server.port(), 0);
    QTemporaryDir dir;
    QStringList scripts;
    // Each run lasts at least its two-second pause.
    for (int n = 1; n <= 2; ++n)
        scripts << writeScript(dir, QStringLiteral("o%1.ini").arg(n),
                               server.url("/login.html").toStdString() +
                                   "\r\n填表文本|user|0|2\r\n填表文本|pass|0|0\r\n");
    for (const bool jobs : {true, false}) {
        SCOPED_TRACE(jobs ? "--jobs 2" : "in turn");
        const QString report = dir.filePath("overlap.xml");
        QStringList arguments{"--text", "x", "--report", report};
        if (jobs)
            arguments << "--jobs"
                      << "2";
        const auto run = runScriptPlayer(arguments + scripts);
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        const auto junit = readJUnit(report);
        ASSERT_EQ(junit.suites.size(), 2u);
        const auto& a = junit.suites[0];
        const auto& b = junit.suites[1];
        ASSERT_TRUE(a.timestamp.isValid() && b.timestamp.isValid());
        ASSERT_GE(a.time, 2.0);
        ASSERT_GE(b.time, 2.0);
        const QDateTime aEnd = a.timestamp.addMSecs(qint64(a.time * 1000));
        const QDateTime bEnd = b.timestamp.addMSecs(qint64(b.time * 1000));
        EXPECT_EQ(a.timestamp < bEnd && b.timestamp < aEnd, jobs)
            << a.timestamp.toString(Qt::ISODateWithMs).toStdString() << " + " << a.time << ", "
            << b.timestamp.toString(Qt::ISODateWithMs).toStdString() << " + " << b.time;
    }
}

TEST(PlayerJobs, ScriptsInTurnShareOneBrowserButNotAPage) {
    test_support::FixtureServer server(QStringLiteral(FIXTURE_DIR "/player"));
    ASSERT_NE(server.port(), 0);
    QTemporaryDir dir;
    QStringList scripts;
    for (int n = 1; n <= 2; ++n) {
        scripts << writeScript(dir, QStringLiteral("t%1.ini").arg(n),
                               server.url(QStringLiteral("/jobs.html?n=%1").arg(n)).toStdString() +
                                   "\r\n执行脚本|document.getElementById('script').value = '" +
                                   std::to_string(n) + "'|JavaScript|0\r\n点击按钮|send|0|0\r\n");
    }
    const auto run = runScriptPlayer(scripts);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.trimmed().endsWith("2 scripts: 2 played through, 0 failed"));
    int sent = 0;
    for (const QUrlQuery& query : sentForms(server)) {
        EXPECT_EQ(query.queryItemValue("script"), query.queryItemValue("page"));
        ++sent;
    }
    EXPECT_EQ(sent, 2);
}

// Scripts that share a browser (in turn, or the share of one player under
// --jobs) each play on a swept page: none sees the
// storage or the cookies that the one before it left on the same site.
TEST(PlayerJobs, ScriptsSharingABrowserSeeNothingTheOthersLeft) {
    test_support::FixtureServer server(QStringLiteral(FIXTURE_DIR "/player"));
    ASSERT_NE(server.port(), 0);
    QTemporaryDir dir;
    QStringList scripts;
    for (int n = 1; n <= 4; ++n) {
        // What the page held before the script stored its own, then after.
        const std::string k = std::to_string(n);
        scripts << writeScript(
            dir, QStringLiteral("i%1.ini").arg(n),
            server.url(QStringLiteral("/jobs.html?n=%1").arg(n)).toStdString() +
                "\r\n执行脚本|var seen = String(localStorage.getItem('k')) + ';' + "
                "document.cookie; localStorage.setItem('k', 's" +
                k + "'); document.cookie = 'c=s" + k +
                "'; document.getElementById('script').value = seen + '/' + "
                "localStorage.getItem('k') + ';' + document.cookie|JavaScript|0\r\n"
                "点击按钮|send|0|0\r\n");
    }
    for (const QStringList& jobs : {QStringList{}, QStringList{"--jobs", "2"}}) {
        SCOPED_TRACE(jobs.join(' ').toStdString());
        server.clearRequests();
        const auto run = runScriptPlayer(jobs + scripts, 300000);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        QMap<QString, QString> seen;
        for (const QUrlQuery& query : sentForms(server))
            seen[query.queryItemValue("page")] = query.queryItemValue("script", QUrl::FullyDecoded);
        ASSERT_EQ(seen.size(), 4) << run.out.toStdString();
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(seen.value(QString::number(n)), QStringLiteral("null;/s%1;c=s%1").arg(n))
                << n;
    }
}

// Scripts in turn in one browser: what a frame of another site stored
// (storage of its own, in a process of its own) is gone before the next
// script starts.
TEST(PlayerJobs, NoFrameStorageOutlivesItsScript) {
    test_support::FixtureServer server(QStringLiteral(FIXTURE_DIR "/player"));
    ASSERT_NE(server.port(), 0);
    QTemporaryDir dir;
    QStringList scripts;
    for (int n = 1; n <= 3; ++n)
        scripts << writeScript(
            dir, QStringLiteral("l%1.ini").arg(n),
            server.url(QStringLiteral("/leftovers.html?n=%1").arg(n)).toStdString() +
                "\r\n点击按钮|send|0|0\r\n");
    const auto run = runScriptPlayer(scripts, 300000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    for (int n = 1; n <= 3; ++n) {
        const auto beacon =
            server.waitForRequest(QStringLiteral("/frame-saw?n=%1&").arg(n).toUtf8(), 10000);
        ASSERT_TRUE(beacon) << "no frame in script " << n;
        const QByteArray& target = beacon->target;
        EXPECT_EQ(QUrlQuery(QString::fromUtf8(target.mid(target.indexOf('?') + 1)))
                      .queryItemValue("seen", QUrl::FullyDecoded),
                  QStringLiteral("null"))
            << "script " << n;
    }
}

}  // namespace
