// "确  定" appends one script line built from the operation row, on a line of
// its own.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>

#include "app/window/form_controls.h"
#include "script/script_format.h"
#include "tests/support/event_wait.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/x_input.h"

namespace {

namespace controls = app::controls;

// kind is an index into the kind list; the other fields are set as the row's text and the script
// box's text before and after the click.
struct ComposeCase {
    const char* label;
    int kind;  // item of the kind list
    const char* code;
    const char* codeKind;
    const char* seconds;
    const char* scriptBefore;
    const char* scriptAfter;
};

const ComposeCase kCases[] = {
    {"ClickButtonLogin", 3, "login", "1", "10", "", "点击按钮|login|1|10\r\n"},
    {"EmptyFields", 0, "", "", "", "", "填表文本|||\r\n"},
    {"PipeInCodeKeptAsIs", 4, "a|b", "1", "10", "", "执行脚本|a|b|1|10\r\n"},
    {"FieldsNotTrimmed", 2, " 链接 ", "x", "-3", "", "点击链接| 链接 |x|-3\r\n"},
    {"StartsNewLineWithoutBreak", 0, "kw", "1", "5", "http://a", "http://a\r\n填表文本|kw|1|5\r\n"},
    {"StartsNewLineAfterLastOperationWithoutBreak", 3, "b", "1", "2", "http://a\r\n点击链接|x|0|1",
     "http://a\r\n点击链接|x|0|1\r\n点击按钮|b|1|2\r\n"},
    {"StartsNewLineAfterBreak", 1, "title", "3", "8", "http://a\r\n",
     "http://a\r\n填表标题|title|3|8\r\n"},
};

class ComposeTest : public test_support::MainWindowFixture,
                    public testing::WithParamInterface<ComposeCase> {};

TEST_P(ComposeTest, AppendsTheLineAndLeavesTheRowAlone) {
    const ComposeCase& c = GetParam();
    // The kind is set through the combo box itself, so the handler reads the same selection a user
    // would make.
    qobject_cast<QComboBox*>(window().control(controls::kKindList))->setCurrentIndex(c.kind);
    window().setControlText(controls::kCodeField, c.code);
    window().setControlText(controls::kCodeKindField, c.codeKind);
    window().setControlText(controls::kSecondsField, c.seconds);
    window().setControlText(controls::kScriptBox, c.scriptBefore);

    click(controls::kComposeButton);

    EXPECT_EQ(window().controlText(controls::kScriptBox), c.scriptAfter);
    auto* script = qobject_cast<QPlainTextEdit*>(window().control(controls::kScriptBox));
    // After the append the cursor sits at the end of the box.
    EXPECT_TRUE(script->textCursor().atEnd());
    // The append leaves no undo step in the box.
    EXPECT_FALSE(script->document()->isUndoAvailable());
    // The operation row keeps its fields.
    EXPECT_EQ(window().comboSelection(controls::kKindList), c.kind);
    EXPECT_EQ(window().controlText(controls::kCodeField), c.code);
    EXPECT_EQ(window().controlText(controls::kCodeKindField), c.codeKind);
    EXPECT_EQ(window().controlText(controls::kSecondsField), c.seconds);
}

// Each case is named by its label.
INSTANTIATE_TEST_SUITE_P(Lines, ComposeTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ComposeCase>& info) {
                             return std::string(info.param.label);
                         });

using ComposeSequenceTest = test_support::MainWindowFixture;

TEST_F(ComposeSequenceTest, TypedAddressThenTwoOperationsMakeAScript) {
    QWidget* script = window().control(controls::kScriptBox);
    script->setFocus();
    // The keys go through Qt, and Return adds a break that the box reports as CR LF, as the
    // expected text shows.
    QTest::keyClicks(script, "http://bbs.example.com/");
    QTest::keyClick(script, Qt::Key_Return);
    // The kind list and code-kind field are left untouched, so this first line comes out as 填表文本
    // with code kind 1.
    window().setControlText(controls::kCodeField, "content_box");
    window().setControlText(controls::kSecondsField, "5");
    click(controls::kComposeButton);
    // Index 3 switches the second line to 点击按钮.
    qobject_cast<QComboBox*>(window().control(controls::kKindList))->setCurrentIndex(3);
    window().setControlText(controls::kCodeField, "post_button");
    window().setControlText(controls::kSecondsField, "8");
    click(controls::kComposeButton);
    EXPECT_EQ(
        window().controlText(controls::kScriptBox),
        "http://bbs.example.com/\r\n填表文本|content_box|1|5\r\n点击按钮|post_button|1|8\r\n");
}

// The user's way: the address typed on the keyboard without Enter, then a
// click on 确  定 with the pointer. The operation gets a line of its own, so
// the script reads as an address and one operation.
TEST_F(ComposeSequenceTest, AddressTypedWithoutBreakThenComposeGivesTwoLines) {
    // Only the code is set; kind, code kind and seconds keep their defaults, which give
    // 填表文本|login|1|10.
    window().setControlText(controls::kCodeField, "login");
    QWidget* script = window().control(controls::kScriptBox);
    ASSERT_TRUE(test_support::clickWithPointer(*script));
    // Real pointer and key events arrive asynchronously, so the box text is polled until the
    // address is complete.
    ASSERT_TRUE(test_support::typeKeys("http://bbs.example.com/"));
    ASSERT_TRUE(test_support::waitFor(
        [&] { return window().controlText(controls::kScriptBox) == "http://bbs.example.com/"; }));

    ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kComposeButton)));
    // Waiting for any change is enough here; the exact text is checked afterwards.
    ASSERT_TRUE(test_support::waitFor(
        [&] { return window().controlText(controls::kScriptBox) != "http://bbs.example.com/"; }));

    const std::string text = window().controlText(controls::kScriptBox);
    EXPECT_EQ(text, "http://bbs.example.com/\r\n填表文本|login|1|10\r\n");
    // The box text is encoded and parsed back: the first line becomes the address and the
    // operation line becomes the one step.
    const script::Script read = script::parseScript(script::encodeScript(text));
    EXPECT_TRUE(read.isPlayable());
    EXPECT_EQ(read.address, "http://bbs.example.com/");
    ASSERT_EQ(read.steps.size(), 1u);
    EXPECT_EQ(read.steps[0].code, "login");
}

}  // namespace
