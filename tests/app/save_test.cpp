// "保存": the name dialog, the file in "dat", the messages and the window
// staying on top after a successful save.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <functional>
#include <string_view>

#include "app/form_controls.h"
#include "tests/support/event_wait.h"
#include "tests/support/main_window_fixture.h"

namespace {

namespace controls = app::controls;

using test_support::ModalAnswers;
using test_support::SeenModal;

// The whole message text is compared in SaveWithoutNameTest, so any change to the wording shown
// for a missing name must be made here too.
const QString kNoName = QStringLiteral("脚本的保存的名称你还没有输入");
// Success is checked against the full text, while the failure cases only require that the message
// differs from it.
const QString kSaved = QStringLiteral("保存成功");

// Tests that need the "dat" folder call makeDat themselves, so a test that does not (MissingDat,
// MissingDatMessageNamesThePath) runs with that folder absent.
class SaveTest : public test_support::MainWindowFixture {
protected:
    // Clicks "保存" while `answers` answer the dialogs; returns what was seen.
    std::vector<SeenModal> save(std::vector<ModalAnswers::Answer> answers) {
        // The answers are handed over before the click, so they are ready for the dialogs that the
        // click opens; the lambda lets ModalAnswers read the window's on-top flag while a dialog
        // is up.
        ModalAnswers modal(std::move(answers), [this] { return window().isAlwaysOnTop(); });
        click(controls::kSaveButton);
        // One record per dialog in the order shown: in these tests index 0 is the name dialog and
        // index 1 is the message box, hence the size checks of 2.
        return modal.seen();
    }
    // mkdir fails if "dat" already exists, so calling this twice in one test fails the assertion.
    void makeDat() { ASSERT_TRUE(workDir().mkdir("dat")); }
    QByteArray read(const QString& path) {
        QFile file(workDir().filePath(path));
        // If the file cannot be opened, the failure is recorded and readAll gives an empty array,
        // so the comparison that follows fails too instead of the test stopping.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }
    // Every file below the work directory, relative to it.
    QStringList allFiles() {
        QStringList files;
        const QDir root = workDir();
        // A std::function is used because the lambda calls itself, which a plain auto lambda
        // cannot name.
        std::function<void(const QString&)> walk = [&](const QString& path) {
            const QDir dir(path);
            // Hidden entries are listed so that a dot file the save might leave behind is caught;
            // NoDotAndDotDot keeps the walk from recursing into "." and "..".
            for (const QFileInfo& entry :
                 dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                // Folders are listed as well as files, which is why a successful save yields
                // {"dat", "dat/a.ini"}.
                files << root.relativeFilePath(entry.filePath());
                if (entry.isDir()) walk(entry.filePath());
            }
        };
        walk(root.path());
        // Sorting makes the comparison with a literal list independent of directory listing order.
        files.sort();
        return files;
    }
    // This reads the state held by the X server rather than Qt's own flag, so it shows that the
    // window manager was actually asked to keep the window above.
    bool onTopAtX() { return test_support::netWmState(window()).contains("_NET_WM_STATE_ABOVE"); }
};

TEST_F(SaveTest, WritesTheScriptInTheCodePageAndStaysOnTop) {
    makeDat();
    window().setControlText(controls::kScriptBox,
                            "http://bbs.example.com/\r\n点击按钮|登录框|1|10\r\n");
    // The frame is taken before saving, so the check at the end shows that going back on top
    // neither moved nor resized the window.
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
    EXPECT_EQ(seen[1].text, kSaved);
    EXPECT_EQ(seen[1].buttons, QStringList{"OK"});
    EXPECT_FALSE(seen[1].hasIcon);
    EXPECT_FALSE(seen[1].hasOwner);
    EXPECT_TRUE(seen[1].applicationModal);
    EXPECT_FALSE(seen[1].mainWindowOnTop) << "out of the top layer while the message shows";

    // GB18030 bytes of the box's text, CR LF kept, nothing added.
    const QByteArray expected = "http://bbs.example.com/\r\n" +
                                QByteArray::fromHex("b5e3bbf7b0b4c5a57cb5c7c2bcbff27c317c31300d0a");
    // The first line is plain ASCII and stays as typed; the file must equal these bytes exactly,
    // with no marker in front and no extra line break.
    EXPECT_EQ(read("dat/a.ini"), expected);
    // No other file, such as a temporary one, may remain next to the saved script.
    EXPECT_EQ(allFiles(), (QStringList{"dat", "dat/a.ini"}));

    EXPECT_TRUE(window().isAlwaysOnTop());
    // The request reaches the window manager asynchronously, so the X state is polled rather than
    // read once.
    EXPECT_TRUE(test_support::waitFor([&] { return onTopAtX(); }));
    // Whatever the window manager did on that request has reached the window.
    EXPECT_TRUE(test_support::handleWindowEventsSoFar(window()));
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().frameGeometry(), frame);
    // The script box keeps its text.
    EXPECT_EQ(window().controlText(controls::kScriptBox),
              "http://bbs.example.com/\r\n点击按钮|登录框|1|10\r\n");
}

TEST_F(SaveTest, EmptyBoxGivesEmptyFile) {
    makeDat();
    // The script box is not filled here; saving still creates the file, with zero length.
    const auto seen = save({ModalAnswers::typeAndAccept("empty"), ModalAnswers::ok()});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, kSaved);
    EXPECT_TRUE(QFile::exists(workDir().filePath("dat/empty.ini")));
    EXPECT_EQ(read("dat/empty.ini"), QByteArray());
}

TEST_F(SaveTest, ReplacesAnExistingFileAndKeepsNamesAsTyped) {
    makeDat();
    // The ".ini" extension is appended to whatever name is typed, so typing "a.ini" targets this
    // "a.ini.ini".
    QFile old(workDir().filePath("dat/a.ini.ini"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old content is longer than "new", so reading back exactly "new" shows the file was
    // truncated and not just overwritten from the start.
    old.write("an older and longer script");
    old.close();
    window().setControlText(controls::kScriptBox, "new");

    const auto seen = save({ModalAnswers::typeAndAccept("a.ini"), ModalAnswers::ok()});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, kSaved);
    EXPECT_EQ(read("dat/a.ini.ini"), "new");

    // Blanks and Chinese are kept in the name.
    const auto again = save({ModalAnswers::typeAndAccept(" 脚本 "), ModalAnswers::ok()});
    ASSERT_EQ(again.size(), 2u);
    // The leading and trailing blanks of the typed name stay in the file name.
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
    // The expectation follows the answer's shown flag: the cancel and close cases built with
    // ModalAnswers::shown must end the dialog through that answer.
    EXPECT_EQ(seen[0].endedByTheAnswer, GetParam().answer.shown);
    EXPECT_EQ(seen[1].kind, "message");
    EXPECT_EQ(seen[1].title, QStringLiteral("信息："));
    EXPECT_EQ(seen[1].text, kNoName);
    // Only the folder made by makeDat remains; no ini file was written.
    EXPECT_EQ(allFiles(), QStringList{"dat"});
    // The window is put on top only after a successful save.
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
    // A string_view with an explicit length lets the Nul case carry its embedded zero byte, which
    // a plain C string would cut off.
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
    // The snapshot includes "dat/taken.ini" when it was made, so the later check shows the failed
    // save removed nothing and added nothing.
    const QStringList before = allFiles();
    window().setControlText(controls::kScriptBox, "script");

    const auto seen = save(
        {ModalAnswers::typeAndAccept(QString::fromUtf8(c.name.data(), qsizetype(c.name.size()))),
         ModalAnswers::ok()});

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].kind, "message");
    EXPECT_EQ(seen[1].title, QStringLiteral("信息："));
    // Only the start of the message is fixed; the rest can carry the path, as
    // MissingDatMessageNamesThePath checks.
    EXPECT_TRUE(seen[1].text.startsWith(QString::fromUtf8(c.messageStart)))
        << seen[1].text.toStdString();
    EXPECT_NE(seen[1].text, kSaved);
    EXPECT_EQ(allFiles(), before);
    // "x.ini" in the work directory is where "../x" would land if the name were joined to "dat"
    // without being checked.
    EXPECT_FALSE(QFile::exists(workDir().filePath("x.ini")));
    EXPECT_FALSE(window().isAlwaysOnTop());
}

// The first two cases reach the write and fail with the save-failure message; the last four are
// refused as file names before anything is written.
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

// makeDat is not called, so the failure message must include the full path of the file it tried to
// write.
TEST_F(SaveTest, MissingDatMessageNamesThePath) {
    const auto seen = save({ModalAnswers::typeAndAccept("a"), ModalAnswers::ok()});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].text.contains(workDir().filePath("dat/a.ini")))
        << seen[1].text.toStdString();
}

}  // namespace
