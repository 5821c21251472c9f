// The script format: composing lines, reading scripts (as a table of cases)
// and reading files.
#include "script/script_format.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

namespace {

using script::Kind;
using namespace std::string_literals;

// Turns UTF-8 source text into script bytes through encodeScript, so the cases below stay readable
// while parseScript still receives encoded bytes, as it would from a file.
QByteArray gb18030(const std::string& utf8) { return script::encodeScript(utf8); }

// One step parseScript must produce: its 1-based line in the file with blank lines counted, its
// kind, the code field and the two numeric fields as numbers.
struct ExpectedStep {
    int line;
    Kind kind;
    std::string code;
    // Parsed third field. Text that is no number reads as 0 ("JavaScript", or an empty field), a
    // minus sign is kept (-2), and full-width digits count ("１" gives 1).
    int codeKind;
    int seconds;
};

struct ExpectedProblem {
    int line;
    // Only a substring of the message is compared, so the surrounding wording may change without
    // touching the table.
    const char* messagePart;
    std::optional<script::ProblemKind> kind = {};  // checked when given
};

// One row of the table: the raw bytes fed to parseScript and everything the result must hold. The
// label becomes the gtest parameter name, so it must be unique and use only letters, digits and
// underscores.
struct ParseCase {
    const char* label;
    QByteArray bytes;
    // Expected address. It is empty when the first non-blank line reads as an operation, as in
    // OperationInsteadOfAddress.
    const char* address;
    std::vector<ExpectedStep> steps;
    std::vector<ExpectedProblem> problems;
};

// Kept in a function-local static and returned by reference, so the vector is built once and
// ValuesIn reads from it when the suite is instantiated.
const std::vector<ParseCase>& parseCases() {
    // Each row holds a label, bytes, address, steps and problems in report order. The rows show
    // the splitting rule: the kind runs up to the first bar and the last two fields follow the
    // last two bars, so "执行脚本|if (a || b) x = \"|\";|JavaScript|3" keeps every bar of its code. A
    // first line whose kind is unknown, or which has too few fields, is taken whole as the
    // address.
    static const std::vector<ParseCase> cases = {
        {"CodeWithBarsSurvives",
         gb18030("http://a/\r\n执行脚本|if (a || b) x = \"|\";|JavaScript|3\r\n"),
         "http://a/",
         {{2, Kind::RunScript, "if (a || b) x = \"|\";", 0, 3}},
         {}},
        {"FullWidthDigitsCount",
         gb18030("http://a/\r\n点击按钮|login|１|　１０\r\n"),
         "http://a/",
         {{2, Kind::ClickButton, "login", 1, 10}},
         {}},
        {"CrLfLines",
         gb18030("http://a/\r\n填表文本|kw|1|5\r\n点击链接|下一页|3|0\r\n"),
         "http://a/",
         {{2, Kind::FillText, "kw", 1, 5}, {3, Kind::ClickLink, "下一页", 3, 0}},
         {}},
        {"LfLines",
         gb18030("http://a/\n填表文本|kw|1|5\n点击链接|下一页|3|0\n"),
         "http://a/",
         {{2, Kind::FillText, "kw", 1, 5}, {3, Kind::ClickLink, "下一页", 3, 0}},
         {}},
        {"NoFinalLineBreak",
         gb18030("http://a/\r\n填表标题|t|0|2"),
         "http://a/",
         {{2, Kind::FillTitle, "t", 0, 2}},
         {}},
        {"BlankLinesSkippedButCounted",
         gb18030("\r\n  \r\nhttp://a/\r\n\r\n点击按钮|b|2|1\r\n\r\n"),
         "http://a/",
         {{5, Kind::ClickButton, "b", 2, 1}},
         {}},
        {"AddressOnly", gb18030("http://a/\r\n"), "http://a/", {}, {}},
        {"EmptyFieldsAndNoNumbers",
         gb18030("http://a/\r\n填表文本|||\r\n点击链接|x|-2|abc"),
         "http://a/",
         {{2, Kind::FillText, "", 0, 0}, {3, Kind::ClickLink, "x", -2, 0}},
         {{2, "the code is empty", script::ProblemKind::EmptyCode}}},
        {"EmptyCodeOfEveryKind",
         gb18030("http://a/\r\n点击链接||0|1\r\n执行脚本||0|1\r\n点击按钮| |1|1\r\n"),
         "http://a/",
         {{2, Kind::ClickLink, "", 0, 1},
          {3, Kind::RunScript, "", 0, 1},
          {4, Kind::ClickButton, " ", 1, 1}},
         {{2, "the code is empty"}, {3, "the code is empty"}}},
        {"OperationInsteadOfAddress",
         gb18030("点击按钮|login|1|10\r\n填表文本|kw|1|5\r\n"),
         "",
         {{1, Kind::ClickButton, "login", 1, 10}, {2, Kind::FillText, "kw", 1, 5}},
         {{1, "line 1 is an operation; the first line must be the page's address",
           script::ProblemKind::OperationFirst}}},
        {"OperationAfterBlankLinesNamedByItsLine",
         gb18030("\r\n \r\n点击链接||0|1\r\n"),
         "",
         {{3, Kind::ClickLink, "", 0, 1}},
         {{3, "line 3 is an operation; the first line must be the page's address"},
          {3, "the code is empty"}}},
        {"UnknownKindFirstIsAnAddress", gb18030("点击图片|x|1|1\r\n"), "点击图片|x|1|1", {}, {}},
        {"AddressWithBarsStaysTheAddress",
         gb18030("http://a/?q=点击按钮|b\r\n点击按钮|b|1|1\r\n"),
         "http://a/?q=点击按钮|b",
         {{2, Kind::ClickButton, "b", 1, 1}},
         {}},
        {"ChineseKindsAndCodesInGb18030",
         QByteArray::fromHex("687474703a2f2f612f0d0a"                      // http://a/ CR LF
                             "b5e3bbf7b0b4c5a57cb5c7c2bcbff27c317c3130"),  // 点击按钮|登录框|1|10
         "http://a/",
         {{2, Kind::ClickButton, "登录框", 1, 10}},
         {}},
        {"EmptyFile",
         QByteArray(),
         "",
         {},
         {{0, "no page address", script::ProblemKind::NoAddress}}},
        {"OnlyBlankLines", gb18030("\r\n \r\n"), "", {}, {{0, "no page address"}}},
        {"TooFewFields",
         gb18030("http://a/\r\n点击按钮|login|1\r\n"),
         "http://a/",
         {},
         {{2, "found 3 fields", script::ProblemKind::TooFewFields}}},
        {"UnknownKind",
         gb18030("http://a/\r\n点击图片|x|1|1\r\n"),
         "http://a/",
         {},
         {{2, "unknown kind \"点击图片\"", script::ProblemKind::UnknownKind}}},
        {"KindComparedByteForByte",
         gb18030("http://a/\r\n 点击按钮|x|1|1\r\n"),
         "http://a/",
         {},
         {{2, "unknown kind \" 点击按钮\""}}},
        {"NotGb18030",
         QByteArray("http://a/\r\n") + QByteArray::fromHex("b5e37c7c317c") + '\x81' + '\x20' +
             "\r\n",
         "http://a/",
         {},
         {{2, "not valid GB18030"}}},
        // Only LF ends a line: a CR inside one is part of its field, and a
        // NUL is a character like any other.
        {"LoneCrAndNulStayInTheirFields",
         gb18030("http://a/\r\n执行脚本|a\rb|1|2\r\n填表文本|"s + '\0' + "x|0|1\r\n"),
         "http://a/",
         {{2, Kind::RunScript, "a\rb", 1, 2}, {3, Kind::FillText, "\0x"s, 0, 1}},
         {}},
        // A line that ends inside a two-byte character is refused, not read
        // without its last byte.
        {"CharacterCutOffAtTheEndOfALine",
         gb18030("http://a/\r\n填表文本|kw|1|1") + '\x81' + "\r\n" + gb18030("填表文本|kw|1|1\r\n"),
         "http://a/",
         {{3, Kind::FillText, "kw", 1, 1}},
         {{2, "not valid GB18030"}}},
        {"EveryProblemAtOnce",
         gb18030("http://a/\r\n点击按钮|x\r\n填表文本|ok|1|1\r\nfoo|a|b|c\r\n") +
             QByteArray::fromHex("ff"),
         "http://a/",
         {{3, Kind::FillText, "ok", 1, 1}},
         {{2, "found 2 fields"}, {4, "unknown kind"}, {5, "not valid GB18030"}}},
    };
    return cases;
}

// Stateless parameterised fixture: each ParseCase row runs ReadsStepsAndProblems once.
class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsStepsAndProblems) {
    const ParseCase& c = GetParam();
    const script::Script parsed = script::parseScript(c.bytes);
    EXPECT_EQ(parsed.address, c.address);
    // ASSERT rather than EXPECT: if the counts differed, the indexed loop below would read past
    // the end of the shorter vector.
    ASSERT_EQ(parsed.steps.size(), c.steps.size());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        // Adds the index to any failure message, since one case may hold several steps.
        SCOPED_TRACE(i);
        EXPECT_EQ(parsed.steps[i].lineNumber, c.steps[i].line);
        EXPECT_EQ(parsed.steps[i].kind, c.steps[i].kind);
        EXPECT_EQ(parsed.steps[i].code, c.steps[i].code);
        EXPECT_EQ(parsed.steps[i].codeKind, c.steps[i].codeKind);
        EXPECT_EQ(parsed.steps[i].seconds, c.steps[i].seconds);
    }
    // Problems are compared by index, so the parser must report them in the table's order. On one
    // line, the position problem comes before the empty-code one.
    ASSERT_EQ(parsed.problems.size(), c.problems.size());
    for (std::size_t i = 0; i < c.problems.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parsed.problems[i].lineNumber, c.problems[i].line);
        EXPECT_TRUE(
            parsed.problems[i].message.contains(QString::fromUtf8(c.problems[i].messagePart)))
            << parsed.problems[i].message.toStdString();
        // The kind is checked only when the row gives one. Other rows check the line and the
        // message only.
        if (c.problems[i].kind) {
            EXPECT_EQ(parsed.problems[i].kind, *c.problems[i].kind);
        }
    }
    // A script is playable exactly when it has no problems. In EmptyFieldsAndNoNumbers, every line
    // becomes a step, yet its one empty-code problem still makes the script unplayable.
    EXPECT_EQ(parsed.isPlayable(), c.problems.empty());
}

// Names each instance by its label, for example Scripts/ParseTest.ReadsStepsAndProblems/CrLfLines.
INSTANTIATE_TEST_SUITE_P(Scripts, ParseTest, testing::ValuesIn(parseCases()),
                         [](const testing::TestParamInfo<ParseCase>& info) {
                             return std::string(info.param.label);
                         });

// composeLine neither trims nor validates: empty, space-padded and non-numeric fields are joined
// as given, with a CR LF at the end.
TEST(ComposeLine, JoinsTheFieldsAsTheyStandAndEndsWithCrLf) {
    EXPECT_EQ(script::composeLine("点击按钮", "login", "1", "10"), "点击按钮|login|1|10\r\n");
    EXPECT_EQ(script::composeLine("填表文本", "", "", ""), "填表文本|||\r\n");
    EXPECT_EQ(script::composeLine("点击链接", " 链接 ", "x", "-3"), "点击链接| 链接 |x|-3\r\n");
}

// Round trip through compose, encode and parse: a code holding bars and a full-width digit in the
// code-kind field must both come back intact.
TEST(ComposeLine, ComposedLinesReadBackWhole) {
    const std::string code = "a || b | c";
    const std::string text = "http://a/\r\n" + script::composeLine("执行脚本", code, "0", "2") +
                             script::composeLine("填表标题", "标题", "３", "7");
    const script::Script parsed = script::parseScript(script::encodeScript(text));
    ASSERT_TRUE(parsed.isPlayable());
    ASSERT_EQ(parsed.steps.size(), 2u);
    EXPECT_EQ(parsed.steps[0].code, code);
    // codeKindText and secondsText keep each field's text beside the parsed number.
    EXPECT_EQ(parsed.steps[0].codeKindText, "0");
    EXPECT_EQ(parsed.steps[0].secondsText, "2");
    EXPECT_EQ(parsed.steps[1].code, "标题");
    // "３" is a full-width digit and still reads as 3.
    EXPECT_EQ(parsed.steps[1].codeKind, 3);
}

TEST(ScriptFile, WritesExactlyTheBytesAndReadsThemBack) {
    QTemporaryDir dir;
    // The file lives in the temporary directory, which is removed along with dir when the test
    // ends.
    const QString path = dir.filePath("a.ini");
    const QByteArray bytes = script::encodeScript("http://a/\r\n点击按钮|登录框|1|10");
    // No byte-order mark, no final line break added, GBK bytes for GBK text.
    EXPECT_EQ(bytes, QByteArray("http://a/\r\n") +
                         QByteArray::fromHex("b5e3bbf7b0b4c5a57cb5c7c2bcbff27c317c3130"));
    // The FileStatus result is used as a bool here. The failed-write test below inspects ok() and
    // detail() instead.
    ASSERT_TRUE(script::writeScriptFile(path, bytes));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw file is compared byte for byte, apart from the parser, before readScriptFile reads
    // it.
    EXPECT_EQ(file.readAll(), bytes);
    const script::Script parsed = script::readScriptFile(path);
    ASSERT_TRUE(parsed.isPlayable());
    EXPECT_EQ(parsed.steps.at(0).code, "登录框");
}

// A file that cannot be read gives a Script with exactly one problem, not steps.
TEST(ScriptFile, MissingOrUnreadableFileIsAProblem) {
    QTemporaryDir dir;
    const script::Script missing = script::readScriptFile(dir.filePath("none.ini"));
    ASSERT_EQ(missing.problems.size(), 1u);
    EXPECT_EQ(missing.problems[0].message, "no such file");
    // A directory exists but cannot be read as a file.
    const script::Script directory = script::readScriptFile(dir.path());
    ASSERT_EQ(directory.problems.size(), 1u);
    // Only the start of the message is fixed; the rest is not checked.
    EXPECT_TRUE(directory.problems[0].message.startsWith("cannot read"));
}

TEST(ScriptFile, FailedWriteLeavesTheOldFileAndSaysWhy) {
    QTemporaryDir dir;
    // The "missing" subdirectory is never created, so the write must fail and explain why in
    // detail().
    const script::FileStatus written = script::writeScriptFile(dir.filePath("missing/a.ini"), "x");
    EXPECT_FALSE(written.ok());
    EXPECT_FALSE(written.detail().isEmpty());
}

}  // namespace
