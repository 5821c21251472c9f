// Ctrl+O: a saved script comes back into the script box exactly as saved,
// with what will not play named as 保存 names it. The key goes through the
// X server (xdotool), as a user's does.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/window/form_controls.h"
#include "script/script_format.h"
#include "tests/support/event_wait.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/x_input.h"

namespace {

namespace controls = app::controls;

using test_support::ModalAnswers;
using test_support::SeenModal;

// A script as 保存 writes it: GBK and four-byte GB18030 characters, a code
// with "|" in it, CR LF, blank lines and no final line break.
const QByteArray kSaved = script::encodeScript(
    "http://bbs.example.com/登录\r\n\r\n填表文本|user|1|5\r\n执行脚本|a || b|0|0\r\n"
    "点击按钮|提交𠀀|3|10");

class OpenScriptTest : public test_support::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(workDir().mkdir("dat"));
    }

    void writeScript(const QString& name, const QByteArray& bytes) {
        QFile file(workDir().filePath("dat/" + name + ".ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Ctrl+O pressed in the script box while `answers` answer the dialogs;
    // returns what was seen once `expected` dialogs have come.
    std::vector<SeenModal> open(std::vector<ModalAnswers::Answer> answers, std::size_t expected) {
        ModalAnswers modal(std::move(answers));
        EXPECT_TRUE(test_support::clickWithPointer(*window().control(controls::kScriptBox)));
        EXPECT_TRUE(test_support::pressKey("ctrl+o"));
        // The handler asks and answers within the key's one event: once the
        // last expected dialog is seen, everything the key brings has come.
        EXPECT_TRUE(test_support::waitFor([&] { return modal.seen().size() >= expected; }));
        return modal.seen();
    }

    std::string box() { return window().controlText(controls::kScriptBox); }
};

TEST_F(OpenScriptTest, PutsTheSavedBytesIntoTheBox) {
    writeScript("post", kSaved);
    writeScript("another", "http://a/\r\n");

    const auto seen = open({ModalAnswers::typeAndAccept("post")}, 1);

    ASSERT_EQ(seen.size(), 1u) << "a script that plays is opened without a word";
    EXPECT_EQ(seen[0].kind, "input");
    EXPECT_EQ(seen[0].title, QStringLiteral("打开脚本"));
    EXPECT_TRUE(seen[0].text.contains(workDir().absoluteFilePath("dat")));
    EXPECT_EQ(seen[0].items, (QStringList{"another", "post"}));
    EXPECT_EQ(script::encodeScript(box()), kSaved);
    EXPECT_FALSE(window().hasUnsavedScript());
}

TEST_F(OpenScriptTest, NamesWhatWillNotPlayAsSaveDoes) {
    writeScript("bad", script::encodeScript("点击链接||0|1\r\n点击图片|x|1|1\r\n"));

    const auto seen = open({ModalAnswers::typeAndAccept("bad"), ModalAnswers::ok()}, 2);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].kind, "message");
    EXPECT_EQ(
        seen[1].text.split('\n'),
        (QStringList{QStringLiteral("已打开：") + workDir().absoluteFilePath("dat/bad.ini"), "",
                     QStringLiteral("播放器不会播放这个脚本："),
                     QStringLiteral("第 1 行：是网页操作，但第一行必须是网页地址"),
                     QStringLiteral("第 1 行：代码是空的"),
                     QStringLiteral("第 2 行：网页操作类“点击图片”不认识（只有填表文本、填表标题、"
                                    "点击链接、点击按钮、执行脚本）")}));
    EXPECT_EQ(box(), "点击链接||0|1\r\n点击图片|x|1|1\r\n");
}

// Unsaved text in the box is replaced only when the user says so.
struct ReplaceCase {
    const char* label;
    ModalAnswers::Answer answer;
    bool replaced;
};

class OpenOverUnsavedTest : public OpenScriptTest,
                            public testing::WithParamInterface<ReplaceCase> {};

TEST_P(OpenOverUnsavedTest, AsksFirst) {
    writeScript("post", kSaved);
    window().setControlText(controls::kScriptBox, "http://unsaved/\r\n");

    const auto seen = open({ModalAnswers::typeAndAccept("post"), GetParam().answer}, 2);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].text.contains(QStringLiteral("还没有保存"))) << seen[1].text.toStdString();
    EXPECT_EQ(seen[1].defaultButton, QStringLiteral("否(&N)"));
    const QByteArray expected = GetParam().replaced ? kSaved : QByteArray("http://unsaved/\r\n");
    EXPECT_EQ(script::encodeScript(box()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OpenOverUnsavedTest,
    testing::Values(ReplaceCase{"Yes", ModalAnswers::shown(ModalAnswers::yes()), true},
                    ReplaceCase{"No", ModalAnswers::shown(ModalAnswers::no()), false}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.label); });

TEST_F(OpenScriptTest, CancelledChoiceLeavesTheBox) {
    writeScript("post", kSaved);
    window().setControlText(controls::kScriptBox, "http://mine/\r\n");
    const auto seen = open({ModalAnswers::shown(ModalAnswers::cancel())}, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(box(), "http://mine/\r\n");
}

TEST_F(OpenScriptTest, NoScriptsSaysWhereItLooked) {
    const auto seen = open({ModalAnswers::ok()}, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, "message");
    EXPECT_TRUE(seen[0].text.contains(workDir().absoluteFilePath("dat")));
    EXPECT_EQ(box(), "");
}

// A file edited elsewhere with LF line ends comes into the box, but the box
// keeps CR LF: its text is not the file's, so it counts as unsaved.
TEST_F(OpenScriptTest, FileTheBoxCannotHoldAsItIsCountsAsUnsaved) {
    writeScript("lf", script::encodeScript("http://a/\n填表文本|kw|1|1\n"));
    const auto seen = open({ModalAnswers::typeAndAccept("lf")}, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(box(), "http://a/\r\n填表文本|kw|1|1\r\n");
    EXPECT_TRUE(window().hasUnsavedScript());
}

}  // namespace
