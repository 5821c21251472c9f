// Playing a script with the companion file that the script maker saves
// beside it: recorded values fill the fields, a code that finds nothing
// any more is replaced by the line's recorded alternatives (and the output,
// the summary and the JUnit report say which one found the element),
// --strict plays the lines alone, and a companion that is broken or
// describes a line edited since is not used.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <optional>
#include <vector>

#include "script/companion_file.h"
#include "tests/scriptplayer/junit_reader.h"
#include "tests/support/fixture_server.h"
#include "tests/support/player_pages.h"
#include "tests/support/player_process.h"

namespace {

using test_support::readJUnit;
using test_support::runScriptPlayer;
using test_support::writeScript;

class CompanionPlayTest : public testing::Test {
protected:
    static test_support::FixtureServer& server() { return test_support::playerPages(); }
    void SetUp() override {
        ASSERT_NE(server().port(), 0);
        server().clearRequests();
        ASSERT_TRUE(dir.isValid());
    }
    // The login page's script, with `lines` after its address (line 1).
    QString script(const std::string& lines) {
        return writeScript(dir, QStringLiteral("login.ini"),
                           server().url("/login.html").toStdString() + "\r\n" + lines);
    }
    // The companion beside the script, as the script maker writes it.
    void companion(const QString& scriptPath, const std::vector<script::CompanionLine>& lines) {
        writeCompanionBytes(scriptPath,
                            script::encodeCompanion(QStringLiteral("login.ini"), lines));
    }
    static void writeCompanionBytes(const QString& scriptPath, const QByteArray& bytes) {
        QFile file(script::companionPath(scriptPath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The login form as the server received it.
    static std::optional<QUrlQuery> loginSent() {
        const auto request = server().waitForRequest("/next.html?");
        if (!request) return std::nullopt;
        const QByteArray query = request->target.mid(request->target.indexOf('?') + 1);
        return QUrlQuery(QString::fromUtf8(query).replace('+', ' '));
    }
    static QString field(const QUrlQuery& query, const char* name) {
        return query.queryItemValue(name, QUrl::FullyDecoded);
    }

    QTemporaryDir dir;
};

// The page's ids were renamed since the recording: the field "login_name"
// is now "user" and the button "signin" is now "login". The companion has
// the recorded value and, per line, the codes that found the element then.
const std::string kRenamedLines =
    "填表文本|login_name|0|0\r\n"
    "点击按钮|signin|0|0\r\n";

std::vector<script::CompanionLine> renamedCompanion() {
    return {{2, "填表文本", "login_name", "0", "ada", false, {{"login_name", 0}, {"user", 1}}},
            {3, "点击按钮", "signin", "0", std::nullopt, false, {{"signin", 0}, {"登录", 3}}}};
}

struct AlternativeCase {
    const char* label;
    QStringList arguments;
    int exitCode;
    bool throughAlternatives;
};

class AlternativeTest : public CompanionPlayTest,
                        public testing::WithParamInterface<AlternativeCase> {};

TEST_P(AlternativeTest, ARenamedElementIsFoundByItsRecordedAlternative) {
    const QString path = script(kRenamedLines);
    companion(path, renamedCompanion());
    const QString report = dir.filePath("report.xml");
    const auto run =
        runScriptPlayer(QStringList{"--time-scale", "0", "--timeout", "2", "--report", report} +
                        GetParam().arguments + QStringList{path});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, GetParam().exitCode) << run.out.toStdString() << run.err.toStdString();
    const auto junit = readJUnit(report);
    ASSERT_TRUE(junit.wellFormed);
    ASSERT_EQ(junit.suites.size(), 1u);
    const auto& cases = junit.suites[0].cases;
    ASSERT_EQ(cases.size(), 2u);

    if (GetParam().throughAlternatives) {
        const QString fieldFound = QStringLiteral("found by alternative 2: user (code kind 1)");
        const QString buttonFound = QStringLiteral("found by alternative 2: 登录 (code kind 3)");
        EXPECT_TRUE(run.out.contains(QStringLiteral("1/2  line 2  填表文本  \"login_name\"  ok  ")))
            << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("s  ") + fieldFound)) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("s  ") + buttonFound)) << run.out.toStdString();
        // The summary names both lines that played through an alternative.
        EXPECT_TRUE(
            run.out.contains(QStringLiteral("; line 2 ") + fieldFound + "; line 3 " + buttonFound))
            << run.out.toStdString();
        EXPECT_EQ(cases[0].systemOut, fieldFound);
        EXPECT_EQ(cases[1].systemOut, buttonFound);
        EXPECT_FALSE(cases[0].failed);
        const auto sent = loginSent();
        ASSERT_TRUE(sent);
        EXPECT_EQ(field(*sent, "user"), QStringLiteral("ada"));
    } else {
        EXPECT_TRUE(run.out.contains(QStringLiteral("element not found after 2 s")))
            << run.out.toStdString();
        EXPECT_FALSE(run.out.contains(QStringLiteral("alternative"))) << run.out.toStdString();
        EXPECT_TRUE(cases[0].failed);
        EXPECT_TRUE(cases[0].systemOut.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Companion, AlternativeTest,
    testing::Values(AlternativeCase{"PlaysThroughTheAlternatives", {}, 0, true},
                    // The lines alone: the renamed field is not there.
                    AlternativeCase{"StrictFails", {"--strict", "--text", "ada"}, 1, false}),
    [](const auto& info) { return std::string(info.param.label); });

// Where a fill line's value comes from: --value for its line, then --text
// or --title, then the recorded value. The password was not saved.
struct ValueCase {
    const char* label;
    QStringList arguments;
    const char* user;
    const char* pass;
};

class ValueTest : public CompanionPlayTest, public testing::WithParamInterface<ValueCase> {};

const std::string kLoginLines =
    "填表文本|user|0|0\r\n"
    "填表标题|pass|0|0\r\n"
    "点击按钮|login|0|0\r\n";

std::vector<script::CompanionLine> loginCompanion() {
    return {{2, "填表文本", "user", "0", "ada", false, {{"user", 0}}},
            {3, "填表标题", "pass", "0", std::nullopt, true, {{"pass", 0}}}};
}

TEST_P(ValueTest, FillsTheRecordedAndGivenValues) {
    const QString path = script(kLoginLines);
    companion(path, loginCompanion());
    const auto run = runScriptPlayer(QStringList{"--time-scale", "0"} + GetParam().arguments +
                                     QStringList{path});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const auto sent = loginSent();
    ASSERT_TRUE(sent);
    EXPECT_EQ(field(*sent, "user"), QString::fromUtf8(GetParam().user));
    EXPECT_EQ(field(*sent, "pass"), QString::fromUtf8(GetParam().pass));
}

INSTANTIATE_TEST_SUITE_P(
    Companion, ValueTest,
    testing::Values(
        ValueCase{"RecordedValueAndPasswordByLine", {"--value", "3=秘密=1"}, "ada", "秘密=1"},
        ValueCase{"TitleForThePassword", {"--title", "pw"}, "ada", "pw"},
        ValueCase{"TextBeforeTheRecordedValue", {"--text", "bob", "--value", "3=pw"}, "bob", "pw"},
        ValueCase{"ValueBeforeText",
                  {"--text", "bob", "--value", "2=eve", "--value", "3=pw"},
                  "eve",
                  "pw"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CompanionPlayTest, APasswordNotSavedNeedsItsValue) {
    const QString path = script(kLoginLines);
    companion(path, loginCompanion());
    const auto run = runScriptPlayer({"--time-scale", "0", path});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2) << run.out.toStdString();
    EXPECT_TRUE(
        run.err.contains(path + QStringLiteral(":3: 填表标题 needs a value to fill in: give "
                                               "--title, --title-file or --value 3=TEXT")))
        << run.err.toStdString();
    // Line 2 has its recorded value.
    EXPECT_FALSE(run.err.contains(path + ":2:")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("1 problem")) << run.err.toStdString();
    EXPECT_FALSE(server().waitForRequest("/login.html", 0)) << "nothing is played";
}

// A companion that cannot be used leaves the script as its lines say.
struct UnusedCase {
    const char* label;
    QByteArray bytes;  // empty: the renamed script's companion, its line 2 edited since
    const char* told;  // on standard error; nullptr: nothing
};

class UnusedCompanionTest : public CompanionPlayTest,
                            public testing::WithParamInterface<UnusedCase> {};

TEST_P(UnusedCompanionTest, PlaysTheLinesAlone) {
    const QString path = script(kRenamedLines);
    if (GetParam().bytes.isEmpty()) {
        auto lines = renamedCompanion();
        lines[0].code = "username";  // the line reads "login_name" now
        companion(path, lines);
    } else {
        writeCompanionBytes(path, GetParam().bytes);
    }
    // Without a value of its own the fill line is refused: the companion's
    // value is not taken.
    const auto refused = runScriptPlayer({"--time-scale", "0", path});
    ASSERT_TRUE(refused.finished);
    EXPECT_EQ(refused.exitCode, 2) << refused.out.toStdString() << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(path + ":2: 填表文本 needs a value"))
        << refused.err.toStdString();

    // With one, it plays, and its renamed field is not found by the
    // alternatives of an entry that no longer describes it.
    const auto run = runScriptPlayer({"--time-scale", "0", "--timeout", "1", "--text", "x", path});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("1/2  line 2  填表文本  \"login_name\"  failed")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("element not found after 1 s\n")))
        << run.out.toStdString();
    if (GetParam().told) {
        EXPECT_TRUE(run.err.contains(script::companionPath(path) + ": " + GetParam().told))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("the script plays as its lines say"));
    } else {
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Companion, UnusedCompanionTest,
    testing::Values(UnusedCase{"EditedLine", {}, nullptr},
                    UnusedCase{"BadJson", "{\"format\": \"scriptmaker-companion\", \"lines\": [",
                               "companion not used: not JSON"},
                    UnusedCase{"NotACompanion", "[1, 2]", "companion not used: not a companion"},
                    UnusedCase{"UnknownVersion",
                               "{\"format\": \"scriptmaker-companion\", \"version\": 9}",
                               "companion not used: version 9 is not known"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
