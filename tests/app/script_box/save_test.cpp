// "保存": the name dialog, the file in "dat", the question before a file is
// replaced, the messages (where the file went, what will not play) and the
// window staying on top after a successful save.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <functional>
#include <string_view>

#include "app/window/form_controls.h"
#include "script/script_format.h"
#include "tests/support/event_wait.h"
#include "tests/support/main_window_fixture.h"

namespace {

namespace controls = app::controls;

using test_support::ModalAnswers;
using test_support::SeenModal;

const QString kNoName = QStringLiteral("脚本的保存的名称你还没有输入");
const QString kSaved = QStringLiteral("保存成功");

class SaveTest : public test_support::MainWindowFixture {
protected:
    // Clicks "保存" while `answers` answer the dialogs; returns what was seen.
    std::vector<SeenModal> save(std::vector<ModalAnswers::Answer> answers) {
        ModalAnswers modal(std::move(answers), [this] { return window().isAlwaysOnTop(); });
        click(controls::kSaveButton);
        return modal.seen();
    }
    void makeDat() { ASSERT_TRUE(workDir().mkdir("dat")); }
    QByteArray read(const QString& path) {
        QFile file(workDir().filePath(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }
    // Every file below the work directory, relative to it.
    QStringList allFiles() {
        QStringList files;
        const QDir root = workDir();
        std::function<void(const QString&)> walk = [&](const QString& path) {
            const QDir dir(path);
            for (const QFileInfo& entry :
                 dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                files << root.relativeFilePath(entry.filePath());
                if (entry.isDir()) walk(entry.filePath());
            }
        };
        walk(root.path());
        files.sort();
        return files;
    }
    // The message of a successful save of a script that will play.
    QString savedAt(const QString& path) {
        return kSaved + QStringLiteral("\n脚本保存在：") + workDir().absoluteFilePath(path);
    }
    void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(workDir().filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    bool onTopAtX() { return test_support::netWmState(window()).contains("_NET_WM_STATE_ABOVE"); }
};

TEST_F(SaveTest, WritesTheScriptInTheCodePageAndStaysOnTop) {
    makeDat();
    window().setControlText(controls::kScriptBox,
                            "http://bbs.example.com/\r\n点击按钮|登录框|1|10\r\n");
    const QRect frame = window().frameGeometry();

    // The real dialog and box, shown and answered with the keys a user presses.
    const auto seen = save({ModalAnswers::shown(ModalAnswers::typeAndAccept("a")),
                            ModalAnswers::shown(ModalAnswers::ok())});

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].endedByTheAnswer) << "typing the name and Enter end the dialog";
    EXPECT_TRUE(seen[1].endedByTheAnswer) << "Enter ends the message box";
    EXPECT_EQ(seen[0].kind, "input");
    EXPECT_EQ(seen[0].title, QStringLiteral("请输入："));
    EXPECT_EQ(seen[0].text, QStringLiteral("请输入脚本的保存的名称"));
    EXPECT_TRUE(seen[0].buttons.contains(QStringLiteral("确认输入(&O)")));
    EXPECT_TRUE(seen[0].buttons.contains(QStringLiteral("取消(&C)")));
    EXPECT_TRUE(seen[0].applicationModal);

    EXPECT_EQ(seen[1].kind, "message");
    EXPECT_EQ(seen[1].title, QStringLiteral("信息："));
    // Saved, where, and nothing more: the script will play.
    EXPECT_EQ(seen[1].text, savedAt("dat/a.ini"));
    EXPECT_EQ(seen[1].buttons, QStringList{"OK"});
    EXPECT_FALSE(seen[1].hasIcon);
    EXPECT_FALSE(seen[1].hasOwner);
    EXPECT_TRUE(seen[1].applicationModal);
    EXPECT_FALSE(seen[1].mainWindowOnTop) << "out of the top layer while the message shows";

    // GB18030 bytes of the box's text, CR LF kept, nothing added.
    const QByteArray expected = "http://bbs.example.com/\r\n" +
                                QByteArray::fromHex("b5e3bbf7b0b4c5a57cb5c7c2bcbff27c317c31300d0a");
    EXPECT_EQ(read("dat/a.ini"), expected);
    EXPECT_EQ(allFiles(), (QStringList{"dat", "dat/a.ini"}));

    EXPECT_TRUE(window().isAlwaysOnTop());
    EXPECT_TRUE(test_support::waitFor([&] { return onTopAtX(); }));
    // Whatever the window manager did on that request has reached the window.
    EXPECT_TRUE(test_support::handleWindowEventsSoFar(window()));
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().frameGeometry(), frame);
    // The script box keeps its text.
    EXPECT_EQ(window().controlText(controls::kScriptBox),
              "http://bbs.example.com/\r\n点击按钮|登录框|1|10\r\n");
}

TEST_F(SaveTest, EmptyBoxGivesEmptyFileAndSaysItWillNotPlay) {
    makeDat();
    const auto seen = save({ModalAnswers::typeAndAccept("empty"), ModalAnswers::ok()});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].text.startsWith(savedAt("dat/empty.ini") + "\n\n"))
        << seen[1].text.toStdString();
    EXPECT_TRUE(seen[1].text.contains(QStringLiteral("脚本是空的"))) << seen[1].text.toStdString();
    EXPECT_TRUE(QFile::exists(workDir().filePath("dat/empty.ini")));
    EXPECT_EQ(read("dat/empty.ini"), QByteArray());
}

// What the player's reader will refuse is named by line, and the file is
// written all the same.
TEST_F(SaveTest, NamesWhatWillNotPlayLineByLineAndStillSaves) {
    makeDat();
    const std::string text =
        "http://bbs.example.com/\r\n点击图片|logo|1|1\r\n点击链接||0|1\r\n点击按钮|login|1|10\r\n";
    window().setControlText(controls::kScriptBox, text);

    const auto seen = save({ModalAnswers::typeAndAccept("bad"), ModalAnswers::ok()});

    ASSERT_EQ(seen.size(), 2u);
    const QStringList lines = seen[1].text.split('\n');
    ASSERT_GE(lines.size(), 6) << seen[1].text.toStdString();
    EXPECT_EQ(lines.mid(0, 2).join('\n'), savedAt("dat/bad.ini"));
    EXPECT_EQ(lines[2], "");
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("第 2 行：")) && lines[4].contains("点击图片"))
        << lines[4].toStdString();
    EXPECT_EQ(lines[5], QStringLiteral("第 3 行：代码是空的"));
    EXPECT_EQ(lines.size(), 6) << "line 4 plays: " << seen[1].text.toStdString();
    EXPECT_EQ(read("dat/bad.ini"), script::encodeScript(text));
    EXPECT_TRUE(window().isAlwaysOnTop());
}

// The question before an existing file is replaced: "是" writes the box,
// "否" (also the default, for Enter) leaves the old file byte for byte and
// says nothing more.
struct ReplaceCase {
    const char* label;
    ModalAnswers::Answer answer;
    bool replaced;
};

class SaveReplaceTest : public SaveTest, public testing::WithParamInterface<ReplaceCase> {};

TEST_P(SaveReplaceTest, AsksFirst) {
    makeDat();
    // Bytes no save would write: not GB18030, a lone CR, no final break.
    const QByteArray old = QByteArray("an older and longer script\r") + QByteArray::fromHex("ff80");
    writeFile("dat/a.ini.ini", old);
    window().setControlText(controls::kScriptBox, "new");

    // The name is used as typed: "a.ini" is the file a.ini.ini.
    const auto seen =
        save({ModalAnswers::typeAndAccept("a.ini"), GetParam().answer, ModalAnswers::ok()});

    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[1].kind, "message");
    EXPECT_TRUE(seen[1].text.contains(workDir().absoluteFilePath("dat/a.ini.ini")))
        << seen[1].text.toStdString();
    EXPECT_EQ(seen[1].buttons.size(), 2);
    EXPECT_EQ(seen[1].defaultButton, QStringLiteral("否(&N)"));
    if (GetParam().replaced) {
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_TRUE(seen[2].text.startsWith(savedAt("dat/a.ini.ini")));
        EXPECT_EQ(read("dat/a.ini.ini"), "new");
        EXPECT_TRUE(window().isAlwaysOnTop());
    } else {
        EXPECT_EQ(seen.size(), 2u);
        EXPECT_EQ(read("dat/a.ini.ini"), old);
        EXPECT_EQ(allFiles(), (QStringList{"dat", "dat/a.ini.ini"}));
        EXPECT_FALSE(window().isAlwaysOnTop());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SaveReplaceTest,
    testing::Values(ReplaceCase{"Yes", ModalAnswers::shown(ModalAnswers::yes()), true},
                    ReplaceCase{"No", ModalAnswers::shown(ModalAnswers::no()), false},
                    ReplaceCase{"Escape", ModalAnswers::shown(ModalAnswers::cancel()), false}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.label); });

TEST_F(SaveTest, KeepsNamesAsTyped) {
    makeDat();
    window().setControlText(controls::kScriptBox, "new");
    // Blanks and Chinese are kept in the name.
    const auto seen = save({ModalAnswers::typeAndAccept(" 脚本 "), ModalAnswers::ok()});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(read(QStringLiteral("dat/ 脚本 .ini")), "new");
}

struct NoNameCase {
    const char* label;
    ModalAnswers::Answer answer;
};

class SaveWithoutNameTest : public SaveTest, public testing::WithParamInterface<NoNameCase> {};

TEST_P(SaveWithoutNameTest, SaysNoNameAndTouchesNothing) {
    makeDat();
    window().setControlText(controls::kScriptBox, "script");
    const auto seen = save({GetParam().answer, ModalAnswers::ok()});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].endedByTheAnswer, GetParam().answer.shown);
    EXPECT_EQ(seen[1].kind, "message");
    EXPECT_EQ(seen[1].title, QStringLiteral("信息："));
    EXPECT_EQ(seen[1].text, kNoName);
    EXPECT_EQ(allFiles(), QStringList{"dat"});
    EXPECT_FALSE(window().isAlwaysOnTop());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SaveWithoutNameTest,
    testing::Values(NoNameCase{"Cancelled", ModalAnswers::shown(ModalAnswers::cancel())},
                    NoNameCase{"ClosedBox", ModalAnswers::shown(ModalAnswers::closeBox())},
                    NoNameCase{"EmptyName", ModalAnswers::typeAndAccept("")}),
    [](const testing::TestParamInfo<NoNameCase>& info) { return std::string(info.param.label); });

struct FailureCase {
    const char* label;
    std::string_view name;
    bool makeDat;
    const char* messageStart;
};

class SaveFailureTest : public SaveTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(SaveFailureTest, TellsWhyAndWritesNothing) {
    const FailureCase& c = GetParam();
    if (c.makeDat) {
        makeDat();
        // A directory in the way of the file: it cannot be replaced by a file.
        ASSERT_TRUE(workDir().mkpath("dat/taken.ini"));
    }
    const QStringList before = allFiles();
    window().setControlText(controls::kScriptBox, "script");

    const auto seen = save(
        {ModalAnswers::typeAndAccept(QString::fromUtf8(c.name.data(), qsizetype(c.name.size()))),
         ModalAnswers::ok()});

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].kind, "message");
    EXPECT_EQ(seen[1].title, QStringLiteral("信息："));
    EXPECT_TRUE(seen[1].text.startsWith(QString::fromUtf8(c.messageStart)))
        << seen[1].text.toStdString();
    EXPECT_NE(seen[1].text, kSaved);
    EXPECT_EQ(allFiles(), before);
    EXPECT_FALSE(QFile::exists(workDir().filePath("x.ini")));
    EXPECT_FALSE(window().isAlwaysOnTop());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFailureTest,
    testing::Values(FailureCase{"MissingDat", "a", false, "脚本保存失败："},
                    FailureCase{"DirectoryInTheWay", "taken", true, "脚本保存失败："},
                    FailureCase{"SlashInName", "../x", true, "脚本的名称不能用作文件名"},
                    FailureCase{"Dot", ".", true, "脚本的名称不能用作文件名"},
                    FailureCase{"DotDot", "..", true, "脚本的名称不能用作文件名"},
                    FailureCase{"Nul", std::string_view("a\0b", 3), true,
                                "脚本的名称不能用作文件名"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

TEST_F(SaveTest, MissingDatMessageNamesThePath) {
    const auto seen = save({ModalAnswers::typeAndAccept("a"), ModalAnswers::ok()});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].text.contains(workDir().filePath("dat/a.ini")))
        << seen[1].text.toStdString();
}

}  // namespace
