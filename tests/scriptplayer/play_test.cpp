// Playing scripts in a launched headless Chromium against fixture pages of a
// local HTTP server: navigations between steps, waiting for late elements,
// failures with their reason, screenshot and JUnit report, and a browser that
// dies in the middle of a run.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <algorithm>

#include "app/window/help_text.h"
#include "tests/scriptplayer/junit_reader.h"
#include "tests/scriptplayer/player_run.h"
#include "tests/support/event_wait.h"
#include "tests/support/fixture_server.h"
#include "tests/support/player_pages.h"
#include "tests/support/player_process.h"
#include "tests/support/x_input.h"

namespace {

using test_support::readJUnit;
using test_support::runScriptPlayer;
using test_support::writeScript;

class PlayTest : public testing::Test {
protected:
    // Every test shares the one fixture server from playerPages, so its recorded requests outlive
    // a single test.
    static test_support::FixtureServer& server() { return test_support::playerPages(); }
    void SetUp() override {
        ASSERT_NE(server().port(), 0);
        // Forgets earlier tests' requests, so waitForRequest cannot match a page that a previous
        // test loaded.
        server().clearRequests();
        ASSERT_TRUE(dir.isValid());
    }
    std::string address(const char* path) { return server().url(path).toStdString(); }
    // Every script is named s.ini, which is why the failure screenshot below is named
    // s-step2-line3.png.
    QString script(const std::string& lines) {
        return writeScript(dir, QStringLiteral("s.ini"), lines);
    }
    static QUrlQuery query(const QByteArray& encoded) {
        // Form encoding writes a space as '+', which QUrlQuery keeps literally, so it is turned
        // back first. A real '+' arrives as %2B and is unaffected.
        return QUrlQuery(QString::fromUtf8(encoded).replace('+', ' '));
    }
    static QString field(const QUrlQuery& query, const char* name) {
        return query.queryItemValue(name, QUrl::FullyDecoded);
    }

    // A fresh temporary directory for each test, holding the script, text files, screenshots and
    // reports.
    QTemporaryDir dir;
};

TEST_F(PlayTest, FollowsANavigationAndFillsTheNextPage) {
    QFile text(dir.filePath("comment.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("第一行\n第二行\n");
    text.close();
    // The first script line is the start address, and each later line is one step. Here there are
    // seven steps, so step n sits on line n+1.
    const QString path = script(address("/login.html") +
                                "\r\n"
                                "填表文本|user|0|0\r\n"
                                "填表标题|pass|0|0\r\n"
                                "点击按钮|登录|3|0\r\n"
                                "点击链接|下一步|3|0\r\n"
                                "填表文本|comment|1|0\r\n"
                                "执行脚本|document.getElementById('extra').value = "
                                "['a', 'b'].join('||')|JavaScript|0\r\n"
                                "点击按钮|post|0|0");
    const auto run = runScriptPlayer(
        {"--text-file", dir.filePath("comment.txt"), "--title", "张三", "--time-scale", "0", path});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();

    // The login form went out with both filled values, then the next page
    // was followed and its form posted with the text and the script's value.
    const auto login = server().waitForRequest("/next.html?");
    ASSERT_TRUE(login);
    // The login form is sent by GET, so its fields are the part of the request target after '?'.
    const QUrlQuery sent = query(login->target.mid(login->target.indexOf('?') + 1));
    // A one-line field drops the line break; the text area below keeps it.
    EXPECT_EQ(field(sent, "user"), QStringLiteral("第一行第二行"));
    EXPECT_EQ(field(sent, "pass"), QStringLiteral("张三"));
    ASSERT_TRUE(server().waitForRequest("/post.html"));
    const auto posted = server().waitForRequest("/submit/comment");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->method, "POST");
    const QUrlQuery form = query(posted->body);
    // A text area submits its line breaks as CRLF, whatever the file held.
    EXPECT_EQ(field(form, "comment"), QStringLiteral("第一行\r\n第二行"));
    EXPECT_EQ(field(form, "extra"), QStringLiteral("a||b"));

    EXPECT_TRUE(run.out.contains(QStringLiteral("3/7  line 4  点击按钮  \"登录\"  ok")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("7 of 7 steps ok")));
    // Compare ShowsALiveProgressLineOnATerminalOnly, where a terminal gets the rewritten line.
    EXPECT_FALSE(run.out.contains("\r")) << "no progress line when the output is not a terminal";
}

// The worked example of the window's help text fills a box and clicks a
// button by their ids with code kind 1, as scripts written by that help do:
// its lines, taken from the help itself, play.
TEST_F(PlayTest, PlaysTheHelpTextsWorkedExample) {
    std::string lines = address("/board.html");
    // Only the fill and click lines of the help text are taken; any other line of it is ignored.
    for (const QString& line : app::helpText().split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QStringLiteral("填表文本|")) ||
            line.startsWith(QStringLiteral("点击按钮|")))
            lines += "\r\n" + line.toStdString();
    }
    // Each step line has three '|', so six of them means the help gave exactly one fill line and
    // one click line.
    ASSERT_EQ(std::count(lines.begin(), lines.end(), '|'), 6) << lines;
    const auto run = runScriptPlayer({"--text", "第一条留言", "--time-scale", "0", script(lines)});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const auto posted = server().waitForRequest("/submit/board");
    ASSERT_TRUE(posted);
    EXPECT_EQ(field(query(posted->body), "content"), QStringLiteral("第一条留言"));
}

TEST_F(PlayTest, WaitsForAnElementThatAppearsLate) {
    // late.html is expected to add the field only after loading, so the fill step has to wait for
    // it instead of failing at once.
    const QString path = script(address("/late.html") +
                                "\r\n"
                                "填表文本|late|0|0\r\n"
                                "执行脚本|document.forms[0].submit()|JavaScript|0\r\n");
    const auto run = runScriptPlayer({"--text", "到了", "--time-scale", "0", path});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    const auto sent = server().waitForRequest("/submit/late?");
    ASSERT_TRUE(sent);
    EXPECT_EQ(field(query(sent->target.mid(sent->target.indexOf('?') + 1)), "late"),
              QStringLiteral("到了"));
}

struct FailureCase {
    const char* label;
    bool keepGoing;
};

class FailureTest : public PlayTest, public testing::WithParamInterface<FailureCase> {};

// The click on "nowhere" cannot succeed, so step 2 fails after the one-second timeout. Step 3 is
// either skipped or still played, depending on --keep-going.
TEST_P(FailureTest, ReportsTheReasonScreenshotAndJUnit) {
    const bool keepGoing = GetParam().keepGoing;
    const QString path = script(address("/login.html") +
                                "\r\n"
                                "填表文本|user|0|0\r\n"
                                "点击按钮|nowhere|0|0\r\n"
                                "填表文本|pass|0|0\r\n");
    const QString shots = dir.filePath("shots");
    const QString report = dir.filePath("report.xml");
    QStringList arguments{"--text",
                          "x",
                          "--timeout",
                          "1",
                          "--time-scale",
                          "0",
                          "--report",
                          report,
                          "--screenshot-on-failure",
                          shots};
    if (keepGoing) arguments << "--keep-going";
    const auto run = runScriptPlayer(arguments << path);
    ASSERT_TRUE(run.finished);
    // A step failure gives exit code 1; a browser that dies gives 3, as tested further down.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("2/3  line 3  点击按钮  \"nowhere\"  failed")))
        << run.out.toStdString();
    // The "1 s" follows from --timeout 1.
    EXPECT_TRUE(run.out.contains("element not found after 1 s"));

    const QString shot = QDir(shots).filePath("s-step2-line3.png");
    QFile png(shot);
    ASSERT_TRUE(png.open(QIODevice::ReadOnly)) << shot.toStdString();
    // The eight fixed PNG signature bytes show the file is a PNG image.
    EXPECT_TRUE(png.readAll().startsWith("\x89PNG\r\n\x1a\n"));
    // One file in either case: with --keep-going step 3 still runs but passes, so it takes no
    // screenshot.
    EXPECT_EQ(QDir(shots).entryList(QDir::Files).size(), 1);

    const auto junit = readJUnit(report);
    ASSERT_TRUE(junit.wellFormed);
    ASSERT_EQ(junit.suites.size(), 1u);
    const auto& suite = junit.suites[0];
    EXPECT_EQ(suite.name, path);
    EXPECT_EQ(suite.tests, 3);
    EXPECT_EQ(suite.failures, 1);
    // With --keep-going the third step is played, so nothing is skipped. Without it the third step
    // counts as skipped.
    EXPECT_EQ(suite.skipped, keepGoing ? 0 : 1);
    ASSERT_EQ(suite.cases.size(), 3u);
    EXPECT_FALSE(suite.cases[0].failed);
    EXPECT_TRUE(suite.cases[1].failed);
    EXPECT_EQ(suite.cases[1].failureMessage, "element not found after 1 s");
    // The failure's body text names the screenshot's path.
    EXPECT_TRUE(suite.cases[1].failureText.contains(shot));
    EXPECT_TRUE(suite.cases[1].name.contains(QStringLiteral("line 3: 点击按钮 nowhere")));
    EXPECT_EQ(suite.cases[2].skipped, !keepGoing);
    EXPECT_FALSE(suite.cases[2].failed);
}

INSTANTIATE_TEST_SUITE_P(Player, FailureTest,
                         testing::Values(FailureCase{"StopsAtTheFailure", false},
                                         FailureCase{"KeepsGoing", true}),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             // The label becomes the test's name suffix, such as
                             // Player/FailureTest.ReportsTheReasonScreenshotAndJUnit/KeepsGoing.
                             return std::string(info.param.label);
                         });

// Why a step found nothing is in the library's logging categories: printed
// on the player's standard error when QT_LOGGING_RULES asks for it, and not
// at all otherwise.
struct LoggingCase {
    const char* label;
    const char* rules;  // nullptr: QT_LOGGING_RULES unset
    bool printed;
};

class LoggingTest : public PlayTest, public testing::WithParamInterface<LoggingCase> {};

TEST_P(LoggingTest, AMissingElementSaysWhyOnlyWhenAsked) {
    const QString path = script(address("/login.html") + "\r\n填表文本|nosuch|0|0\r\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed first, so a rule inherited from the environment running the tests cannot change the
    // NoRule case.
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    if (GetParam().rules) environment.insert(QStringLiteral("QT_LOGGING_RULES"), GetParam().rules);
    const auto run = runScriptPlayer({"--text", "x", "--timeout", "1", "--time-scale", "0", path},
                                     120000, environment);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("element not found after 1 s")) << run.out.toStdString();
    // The BindingOnly case shows that enabling only the info level of the binding category is
    // enough for this line.
    EXPECT_EQ(run.err.contains(QStringLiteral(
                  "pageautomation.binding: getElementById(\"nosuch\") gave no object")),
              GetParam().printed)
        << run.err.toStdString();
    if (!GetParam().printed) {
        // With no rule, no pageautomation category prints anything at all, not just the binding
        // line.
        EXPECT_FALSE(run.err.contains(QStringLiteral("pageautomation."))) << run.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LoggingTest,
    testing::Values(LoggingCase{"AllCategories", "pageautomation.*=true", true},
                    LoggingCase{"BindingOnly", "pageautomation.binding.info=true", true},
                    LoggingCase{"NoRule", nullptr, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PlayTest, AnAddressOnlyHasNothingToDo) {
    // Blank lines before and after the address are ignored. A script with an address and no steps
    // counts as a success with zero steps, and the page is still loaded.
    const auto run = runScriptPlayer({script("\r\n" + address("/login.html") + "\r\n\r\n")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("0 of 0 steps ok"));
    EXPECT_TRUE(server().waitForRequest("/login.html"));
}

TEST_F(PlayTest, AnAddressThatDoesNotLoadFailsTheScript) {
    QTcpServer closed;
    // Port 0 lets the system pick a free port; closing it right away leaves a port where
    // connections are refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const std::string port = std::to_string(closed.serverPort());
    closed.close();
    const QString report = dir.filePath("r.xml");
    const auto run = runScriptPlayer(
        {"--report", report, script("http://127.0.0.1:" + port + "/\r\n点击链接|x|3|0\r\n")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.contains("not played: line 1: cannot load")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("ERR_CONNECTION_REFUSED"));
    const auto junit = readJUnit(report);
    ASSERT_EQ(junit.suites.size(), 1u);
    // The load failure is counted in the report as the suite's single failure.
    EXPECT_EQ(junit.suites[0].failures, 1);
}

// The browser processes that the player started itself.
QList<qint64> childrenOf(qint64 pid) {
    // Linux lists the direct children of the given thread here, which is the player's main thread.
    // An unreadable file gives an empty list.
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> children;
    if (!file.open(QIODevice::ReadOnly)) return children;
    // simplified drops the trailing newline and repeated spaces; the empty check covers a process
    // with no children.
    for (const QByteArray& id : file.readAll().simplified().split(' '))
        if (!id.isEmpty()) children << id.toLongLong();
    return children;
}

// The 600 pause after step 1 keeps the player idle long enough to kill its browser between the two
// steps.
TEST_F(PlayTest, ABrowserKilledInTheMiddleEndsTheRunWithTheReason) {
    const QString path = script(address("/login.html") +
                                "\r\n"
                                "填表文本|user|0|600\r\n"
                                "填表文本|pass|0|0\r\n");
    QProcess player;
    player.setProgram(QStringLiteral(SCRIPTPLAYER_PATH));
    player.setArguments({"--text", "x", path});
    QByteArray out;
    QObject::connect(&player, &QProcess::readyReadStandardOutput,
                     [&] { out += player.readAllStandardOutput(); });
    player.start();
    // Step 1 is done and its ten-minute pause runs.
    ASSERT_TRUE(test_support::waitFor([&] { return out.contains("1/2"); }, 60000)) << out.data();
    // Only the direct children of the player are taken; their own helper processes are not
    // collected here.
    const QList<qint64> browsers = childrenOf(player.processId());
    ASSERT_FALSE(browsers.isEmpty());
    // SIGKILL leaves the browser no chance to close its connection in an orderly way, as in a
    // crash.
    for (qint64 browser : browsers) ::kill(pid_t(browser), SIGKILL);

    ASSERT_TRUE(player.waitForFinished(60000)) << "the player hung after the browser died";
    out += player.readAllStandardOutput();
    // Exit code 3 sets a lost browser apart from an ordinary step failure (1).
    EXPECT_EQ(player.exitCode(), 3);
    // The step that was pending when the browser died is reported as failed.
    EXPECT_TRUE(out.contains("2/2  line 3  填表文本  \"pass\"  failed")) << out.data();
    EXPECT_TRUE(out.contains("the browser went away"));
}

}  // namespace

namespace {

TEST_F(PlayTest, ShowsALiveProgressLineOnATerminalOnly) {
    // script(1) gives the player a terminal of its own.
    const QString path = script(address("/login.html") + "\r\n填表文本|user|0|1\r\n");
    QProcess terminal;
    // script's -q keeps its own messages out, -e passes on the player's exit code, -c runs the
    // command line, and /dev/null discards the typescript file.
    terminal.start("script", {"-qec",
                              QStringLiteral("'%1' --text x --time-scale 0.5 '%2'")
                                  .arg(QStringLiteral(SCRIPTPLAYER_PATH), path),
                              "/dev/null"});
    ASSERT_TRUE(terminal.waitForFinished(120000));
    const QByteArray out = terminal.readAllStandardOutput();
    EXPECT_EQ(terminal.exitCode(), 0) << out.data();
    // The pause counts down on one line that is rewritten in place.
    EXPECT_TRUE(out.contains("\r1/1  line 2  pause 0.")) << out.data();
    // The erase-to-end-of-line sequence clears what was left over from the longer text written
    // before on that line.
    EXPECT_TRUE(out.contains("\033[K"));
    EXPECT_TRUE(out.contains("1/1  line 2  填表文本  \"user\"  ok"));
}

TEST_F(PlayTest, PlaysInAVisibleBrowserWindow) {
    const QString path =
        script(address("/login.html") + "\r\n填表文本|user|0|0\r\n点击按钮|login|0|0\r\n");
    // --show plays in a visible window instead of headless, and the same form must still be filled
    // and sent.
    const auto run = runScriptPlayer({"--show", "--text", "看得见", "--time-scale", "0", path});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    // The typed text arrives percent-encoded as UTF-8 in the query of the GET login form.
    EXPECT_TRUE(server().waitForRequest("/next.html?user=%E7%9C%8B%E5%BE%97%E8%A7%81"));
}

// --show opens a window that is really there: the browser's visible window
// on the X display, found by its process while the script pauses.
TEST_F(PlayTest, ShowOpensAWindowOnTheDisplay) {
    // The 600 pause keeps the browser and its window open while the display is searched.
    const QString path = script(address("/login.html") + "\r\n填表文本|user|0|600\r\n");
    test_support::PlayerRunning player({"--show", "--text", "x", path});
    ASSERT_TRUE(player.waitForOutput("1/1  line 2", 120000)) << player.all();
    QByteArray windows;
    EXPECT_TRUE(test_support::waitFor(
        [&] {
            // The window can belong to any process below the player, so every descendant is tried
            // in turn.
            for (qint64 pid : test_support::descendantsOf(player.pid())) {
                // Cleared for each process, so leftover output from an earlier process cannot
                // count as a match.
                windows.clear();
                if (test_support::xdotool(
                        {"search", "--onlyvisible", "--pid", QString::number(pid), "--name", "."},
                        &windows) &&
                    !windows.trimmed().isEmpty())
                    return true;
            }
            return false;
        },
        30000))
        << "no visible window of the browser";
    // Ends the player during its long pause, and the test checks that it then exits within a
    // minute.
    player.signal(SIGTERM);
    EXPECT_TRUE(player.waitForEnd(60000));
}

}  // namespace
