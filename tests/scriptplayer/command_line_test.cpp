// What the player refuses before anything is played: every problem of every
// script at once, with its line number, exit status 2 and no browser started
// (the browser named here does not exist: trying it would give status 3).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/scriptplayer/junit_reader.h"
#include "tests/support/player_process.h"

namespace {

using test_support::runScriptPlayer;
using test_support::writeScript;

// This browser path does not exist. A run that reached browser start would exit 3, so status 2
// shows that the refusal came before any browser was tried.
const QString kNoBrowser = QStringLiteral("/nonexistent/chromium");

// One command line that must be refused: the script text, the options and the error fragments.
struct RefusalCase {
    const char* label;
    std::string script;                   // empty: no script file is written
    QStringList options;                  // before the script
    std::vector<const char*> errorParts;  // each must appear on standard error
};

// Stateless parameterised fixture: each RefusalCase row runs once.
class RefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, TellsEveryProblemAndPlaysNothing) {
    const RefusalCase& c = GetParam();
    QTemporaryDir dir;
    QStringList arguments = QStringList{"--browser", kNoBrowser} + c.options;
    // Without a script, the options are the whole argument list after --browser. So MissingFile
    // passes its path as an option, and NoScript passes nothing.
    if (!c.script.empty()) arguments << writeScript(dir, "s.ini", c.script);
    const auto run = runScriptPlayer(arguments, 30000);
    ASSERT_TRUE(run.finished);
    // Status 2 is the refusal status every row expects. Standard error is printed when the status
    // differs.
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    // Each fragment is matched on its own as a substring. EveryProblemAtOnce therefore needs the
    // three line-numbered messages and the "3 problems" summary to all appear.
    for (const char* part : c.errorParts)
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(part))) << part << "\n"
                                                               << run.err.toStdString();
    // Standard output stays empty on refusal, because nothing was played.
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
}

const RefusalCase kRefusals[] = {
    {"NoAddress", "\r\n\r\n", {}, {"s.ini: no page address"}},
    {"TooFewFields", "http://a/\r\n点击按钮|x|1\r\n", {}, {"s.ini:2: expected kind|code"}},
    {"UnknownKind", "http://a/\r\n\r\n打开|x|1|1\r\n", {}, {"s.ini:3: unknown kind \"打开\""}},
    {"FillTextWithoutValue",
     "http://a/\r\n填表文本|kw|1|1\r\n",
     {},
     {"s.ini:2: 填表文本 needs a value", "--text"}},
    {"FillTitleWithoutValue",
     "http://a/\r\n填表标题|kw|1|1\r\n",
     {"--text", "x"},
     {"s.ini:2: 填表标题 needs a value", "--title"}},
    {"EveryProblemAtOnce",
     "http://a/\r\n点击按钮|x\r\n填表文本|kw|1|1\r\nfoo|a|b|c\r\n",
     {},
     {"s.ini:2: expected", "s.ini:3: 填表文本 needs", "s.ini:4: unknown kind",
      "nothing played: 3 problems"}},
    {"MissingFile", "", {"/nonexistent/script.ini"}, {"/nonexistent/script.ini: no such file"}},
    {"NoScript", "", {}, {"no script given", "--help"}},
    {"UnknownOption", "http://a/\r\n", {"--frobnicate"}, {"frobnicate"}},
    {"BadJobs", "http://a/\r\n", {"--jobs", "0"}, {"--jobs"}},
    {"BadTimeScale", "http://a/\r\n", {"--time-scale", "-1"}, {"--time-scale"}},
    {"BadTimeout", "http://a/\r\n", {"--timeout", "abc"}, {"--timeout"}},
    {"MissingTextFile",
     "http://a/\r\n",
     {"--text-file", "/nonexistent/t.txt"},
     {"/nonexistent/t.txt"}},
    {"BadValue", "http://a/\r\n", {"--value", "two=a"}, {"invalid --value: give LINE=TEXT"}},
    {"ValueForLineZero", "http://a/\r\n", {"--value", "0=a"}, {"invalid --value"}},
    {"ValueTwiceForALine",
     "http://a/\r\n",
     {"--value", "2=a", "--value", "2=b"},
     {"--value for line 2 given more than once"}},
    {"ValueForAnotherLine",
     "http://a/\r\n填表文本|kw|1|1\r\n",
     {"--value", "3=a"},
     {"s.ini:2: 填表文本 needs a value", "--value 2=TEXT",
      "--value 3=…: line 3 is no 填表文本 or 填表标题 line of the scripts given"}},
    {"TextTwice", "http://a/\r\n", {"--text", "a", "--text-file", "b"}, {"--text"}},
    {"ShowWithConnect", "http://a/\r\n", {"--show", "--connect", "http://127.0.0.1:1"}, {"--show"}},
    {"BadCapacityOnConnect",
     "http://a/\r\n",
     {"--connect", "http://127.0.0.1:1 capacity=65"},
     {"invalid --connect: invalid 'capacity=65'"}},
    {"MissingEndpointsFile",
     "http://a/\r\n",
     {"--endpoints", "/nonexistent/endpoints.txt"},
     {"cannot read /nonexistent/endpoints.txt"}},
};

// Each row becomes its own named test, for example
// Player/RefusalTest.TellsEveryProblemAndPlaysNothing/BadJobs.
INSTANTIATE_TEST_SUITE_P(Player, RefusalTest, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.label);
                         });

// All scripts are checked before anything runs. a.ini, c.ini and d.ini each report their problem,
// one bad file hides none of the others, and the sound b.ini is not mentioned.
TEST(PlayerCommandLine, ProblemsOfSeveralScriptsAreAllTold) {
    QTemporaryDir dir;
    const QString a = writeScript(dir, "a.ini", "http://a/\r\n点击按钮|x\r\n");
    const QString b = writeScript(dir, "b.ini", "http://a/\r\n点击链接|x|1|1\r\n");
    QFile bad(dir.filePath("c.ini"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("http://a/\r\n\x81\x20|x|1|1\r\n");
    bad.close();
    // d.ini is never created, which gives the no-such-file message.
    const auto run = runScriptPlayer(
        {"--browser", kNoBrowser, a, b, dir.filePath("c.ini"), dir.filePath("d.ini")}, 30000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("a.ini:2: expected")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("b.ini")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("c.ini:2: the line is not valid GB18030"));
    EXPECT_TRUE(run.err.contains("d.ini: no such file"));
}

// An endpoints file's text and the message expected right after its path: ":N:" for a problem on
// line N, or ": " for one about the whole file.
struct EndpointsFileCase {
    const char* label;
    const char* file;       // the endpoints file's text
    const char* errorPart;  // after the file's path
};

class EndpointsFileTest : public testing::TestWithParam<EndpointsFileCase> {};

// A bad line of an endpoints file is a usage error that names the line, and
// does not show the address (it may hold a token).
TEST_P(EndpointsFileTest, ABadLineIsAUsageErrorNamingIt) {
    const EndpointsFileCase& c = GetParam();
    QTemporaryDir dir;
    QFile file(dir.filePath("endpoints.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.file);
    file.close();
    // Only --endpoints and a one-line script are given, so any refusal must come from the
    // endpoints file.
    const auto run = runScriptPlayer(
        {"--endpoints", file.fileName(), writeScript(dir, "s.ini", "http://a/\r\n")}, 30000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    // The path and the fragment must be adjacent, as in "<path>:4: not an endpoint address".
    EXPECT_TRUE(run.err.contains(file.fileName() + c.errorPart)) << run.err.toStdString();
    // Rows whose addresses carry "token=secret" check here that no part of the address is echoed.
    EXPECT_FALSE(run.err.contains("secret")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Player, EndpointsFileTest,
    testing::Values(
        EndpointsFileCase{"NotAnAddress",
                          "# pools\n\nws://127.0.0.1:1/?token=secret\nftp://h/?token=secret\n",
                          ":4: not an endpoint address"},
        EndpointsFileCase{"NoHost", "http:///?token=secret capacity=2\n",
                          ":1: not an endpoint address"},
        EndpointsFileCase{"CapacityZero",
                          "http://127.0.0.1:1\r\nhttp://h:2/?token=secret capacity=0\r\n",
                          ":2: invalid 'capacity=0': the capacity is 1 to 64"},
        EndpointsFileCase{"CapacityNotANumber", "http://h:2 capacity=four\n",
                          ":1: invalid 'capacity=four'"},
        EndpointsFileCase{"CapacityTwice", "http://h:2 capacity=1 capacity=2\n",
                          ":1: unexpected 'capacity=2' after the address"},
        EndpointsFileCase{"UnknownWord", "\n\n\nhttp://h:2/?token=secret weight=3\n",
                          ":4: unexpected 'weight=3' after the address"},
        EndpointsFileCase{"OnlyComments", "# none yet\n\n", ": no endpoint in the file"}),
    [](const testing::TestParamInfo<EndpointsFileCase>& info) {
        return std::string(info.param.label);
    });

// --help and --version write to standard output and exit 0. The loop checks that each listed
// option and the exit-status section appear in the help text.
TEST(PlayerCommandLine, HelpAndVersion) {
    const auto help = runScriptPlayer({"--help"}, 30000);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: scriptplayer [OPTION]... SCRIPT..."));
    for (const char* option :
         {"--text=", "--title-file=", "--time-scale=", "--timeout=", "--show", "--connect=",
          "capacity=N", "--endpoints=FILE", "--report=", "--screenshot-on-failure", "--keep-going",
          "--jobs=", "--value=LINE=TEXT", "--strict", "--remote-debugging-port", "Exit status"})
        EXPECT_TRUE(help.out.contains(option)) << option;
    const auto version = runScriptPlayer({"--version"}, 30000);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("scriptplayer "));
}

// A sound script whose browser cannot start is a run failure with status 3, unlike the refusals
// above, which stop at 2.
TEST(PlayerCommandLine, ABrowserThatCannotStartGivesStatusThree) {
    QTemporaryDir dir;
    const QString report = dir.filePath("report.xml");
    const auto run = runScriptPlayer(
        {"--browser", kNoBrowser, "--report", report, writeScript(dir, "s.ini", "http://a/\r\n")},
        30000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.contains("cannot start the browser")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(kNoBrowser));
    // The report says so too, for whoever reads only the report.
    const auto junit = test_support::readJUnit(report);
    ASSERT_TRUE(junit.wellFormed);
    ASSERT_EQ(junit.suites.size(), 1u);
    // The report's single suite has a single case, and that case carries the start failure.
    ASSERT_EQ(junit.suites[0].cases.size(), 1u);
    EXPECT_TRUE(junit.suites[0].cases[0].failureMessage.startsWith("cannot start the browser"))
        << junit.suites[0].cases[0].failureMessage.toStdString();
}

}  // namespace
