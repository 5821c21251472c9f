// Nothing typed into the script box is lost when the window closes: the
// unsaved text is kept in a recovery file as it changes, offered back at the
// next start, and dropped once a save has it or the box is emptied. Keys and
// clicks come through the X server (xdotool), as a user's do.
#include "app/script_box/script_box_recovery.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <memory>
#include <optional>

#include "app/script_box/recovery_file.h"
#include "app/window/form_controls.h"
#include "tests/support/event_wait.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/x_input.h"

namespace {

namespace controls = app::controls;

using test_support::ModalAnswers;

std::optional<QByteArray> fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

class ScriptBoxRecoveryTest : public test_support::MainWindowFixture {
protected:
    QString folder() const { return recoveryDir_.filePath("unsaved"); }

    // The recovery installed as the program's start does it, with `answers`
    // for what it asks; returns what it asked.
    std::vector<test_support::SeenModal> install(std::vector<ModalAnswers::Answer> answers = {}) {
        ModalAnswers modal(std::move(answers));
        recovery_ = app::ScriptBoxRecovery::install(window(), folder());
        EXPECT_NE(recovery_, nullptr);
        return modal.seen();
    }

    // What the recovery file holds; nothing while there is no file.
    std::optional<QByteArray> kept() { return fileBytes(recovery_->filePath()); }
    bool keeps(const std::string& text) { return kept() == QByteArray::fromStdString(text); }

    std::string box() { return window().controlText(controls::kScriptBox); }

    // Types lines into the script box on the keyboard (Enter after each) and
    // waits until the box shows them.
    void typeIntoBox(const QStringList& lines) {
        ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kScriptBox)));
        // The click put the caret where it landed; the lines go at the end.
        ASSERT_TRUE(test_support::pressKey("ctrl+End"));
        const std::string before = box();
        std::string expected = before;
        for (const QString& line : lines) {
            ASSERT_TRUE(test_support::typeKeys(line));
            ASSERT_TRUE(test_support::pressKey("Return"));
            expected += line.toStdString() + "\r\n";
        }
        ASSERT_TRUE(test_support::waitFor([&] { return box() == expected; })) << box();
    }

    // 确  定 clicked with the pointer; waits for the line.
    void composeWithPointer() {
        const std::string before = box();
        ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kComposeButton)));
        ASSERT_TRUE(test_support::waitFor([&] { return box() != before; }));
    }

    void escapeWithKey() {
        ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kScriptBox)));
        ASSERT_TRUE(test_support::pressKey("Escape"));
        ASSERT_TRUE(test_support::waitFor([&] { return !window().isVisible(); }));
    }

    QTemporaryDir recoveryDir_;
    app::ScriptBoxRecovery* recovery_ = nullptr;
};

TEST_F(ScriptBoxRecoveryTest, EscWithUnsavedLinesThenNewStartOffersThemBack) {
    install();
    window().setControlText(controls::kCodeField, "content_box");
    typeIntoBox({"http://bbs.example.com/post?id=1"});
    composeWithPointer();
    typeIntoBox({"  trailing blanks  "});
    const std::string unsaved = box();
    ASSERT_EQ(unsaved,
              "http://bbs.example.com/post?id=1\r\n填表文本|content_box|1|10\r\n  trailing blanks  "
              "\r\n");
    // Written as the text changed, before anything closes.
    EXPECT_TRUE(keeps(unsaved));

    escapeWithKey();
    startAgain();
    const auto asked = install({ModalAnswers::shown(ModalAnswers::yes())});

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, "message");
    EXPECT_TRUE(asked[0].endedByTheAnswer);
    EXPECT_EQ(asked[0].defaultButton, QStringLiteral("是(&Y)"));
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("3 行"))) << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.contains("填表文本|content_box|1|10"));
    EXPECT_EQ(box(), unsaved);
    // Still unsaved, so still kept.
    EXPECT_TRUE(keeps(unsaved));
    EXPECT_TRUE(window().hasUnsavedScript());
}

TEST_F(ScriptBoxRecoveryTest, DeclinedTextIsDroppedAndNotOfferedAgain) {
    install();
    typeIntoBox({"http://a/"});
    escapeWithKey();

    startAgain();
    const auto asked = install({ModalAnswers::shown(ModalAnswers::no())});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(box(), "");
    EXPECT_EQ(kept(), std::nullopt);

    startAgain();
    EXPECT_TRUE(install().empty()) << "nothing left to offer";
}

// A save stores the box's text in a script file, and an emptied box holds
// nothing: either way the recovery file goes, and comes back with the next
// unsaved change.
TEST_F(ScriptBoxRecoveryTest, SaveOrEmptiedBoxClearsIt) {
    ASSERT_TRUE(workDir().mkdir("dat"));
    install();
    typeIntoBox({"http://a/"});
    ASSERT_TRUE(keeps("http://a/\r\n"));
    {
        ModalAnswers modal({ModalAnswers::typeAndAccept("a"), ModalAnswers::ok()});
        ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kSaveButton)));
        ASSERT_TRUE(test_support::waitFor([&] { return modal.seen().size() == 2; }));
    }
    EXPECT_EQ(kept(), std::nullopt);
    EXPECT_FALSE(window().hasUnsavedScript());

    typeIntoBox({"x"});
    EXPECT_TRUE(keeps("http://a/\r\nx\r\n"));

    ASSERT_TRUE(test_support::pressKey("ctrl+a"));
    ASSERT_TRUE(test_support::pressKey("BackSpace"));
    ASSERT_TRUE(test_support::waitFor([&] { return box().empty(); }));
    EXPECT_EQ(kept(), std::nullopt);
    escapeWithKey();
    startAgain();
    EXPECT_TRUE(install().empty());
}

// A password typed into the page never reaches the recovery folder: the
// file holds the script box's text and nothing else.
TEST_F(ScriptBoxRecoveryTest, NeverHoldsAPasswordTypedIntoThePage) {
    install();
    QWebEngineView* view = window().browser();
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    view->load(QUrl::fromLocalFile(QStringLiteral(FIXTURE_DIR "/player/login.html")));
    ASSERT_TRUE(loaded.wait(20000));
    typeIntoBox({"http://127.0.0.1/login.html"});

    // The page's password field, clicked and typed into with the real keys.
    const auto passwordField = [&] {
        QVariant value;
        bool done = false;
        view->page()->runJavaScript("document.getElementById('pass').value",
                                    [&](const QVariant& result) {
                                        value = result;
                                        done = true;
                                    });
        (void)test_support::waitFor([&] { return done; });
        return value.toString();
    };
    ASSERT_TRUE(test_support::waitFor([&] { return view->focusProxy() != nullptr; }));
    QVariant rect;
    bool done = false;
    view->page()->runJavaScript(
        "(() => { const r = document.getElementById('pass').getBoundingClientRect();"
        " return [r.left + r.width / 2, r.top + r.height / 2]; })()",
        [&](const QVariant& result) {
            rect = result;
            done = true;
        });
    ASSERT_TRUE(test_support::waitFor([&] { return done; }));
    const QVariantList centre = rect.toList();
    ASSERT_EQ(centre.size(), 2);
    ASSERT_TRUE(test_support::clickAt(
        view->mapToGlobal(QPoint(int(centre[0].toDouble()), int(centre[1].toDouble())))));
    const QString password = QStringLiteral("Secret-7-Pw");
    ASSERT_TRUE(test_support::typeKeys(password));
    ASSERT_TRUE(test_support::waitFor([&] { return passwordField() == password; }, 10000));

    typeIntoBox({"x"});
    EXPECT_TRUE(keeps(box()));
    QDirIterator files(recoveryDir_.path(), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_FALSE(fileBytes(path).value_or("").contains(password.toUtf8()))
            << path.toStdString();
    }
}

// Two programs at once each keep their own box; a text left by each is
// offered to a later start.
TEST(RecoveryFile, ProgramsRunningAtOnceKeepApart) {
    QTemporaryDir dir;
    QString first;
    QString second;
    {
        auto one = app::RecoveryFile::claim(dir.path());
        auto two = app::RecoveryFile::claim(dir.path());
        ASSERT_TRUE(one && two);
        EXPECT_NE(one->path(), two->path());
        ASSERT_TRUE(one->keep("one\r\n"));
        ASSERT_TRUE(two->keep("two\r\n"));
        first = one->path();
        second = two->path();
    }
    auto again = app::RecoveryFile::claim(dir.path());
    auto another = app::RecoveryFile::claim(dir.path());
    ASSERT_TRUE(again && another);
    EXPECT_EQ(again->path(), first);
    EXPECT_EQ(again->leftText(), "one\r\n");
    EXPECT_EQ(another->leftText(), "two\r\n");
}

// A folder that cannot be made: no recovery, and the user is told at start
// that unsaved text is not kept; the window works on.
TEST(RecoveryFile, FolderThatCannotBeMadeIsTold) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_EQ(app::RecoveryFile::claim(dir.filePath("file/unsaved"), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());

    app::MainWindow window;
    ModalAnswers modal({ModalAnswers::ok()});
    EXPECT_EQ(app::ScriptBoxRecovery::install(window, dir.filePath("file/unsaved")), nullptr);
    ASSERT_EQ(modal.seen().size(), 1u);
    EXPECT_TRUE(modal.seen()[0].text.contains(dir.filePath("file/unsaved")));
}

}  // namespace
