// Playing the script box in the real window under X: F5 and Shift+F5 pressed
// on the real keyboard (xdotool) play the lines on fixture pages served over
// HTTP with the player's own steps. The fixture server must receive what the
// lines filled in (the value typed while recording a line, where there is
// one, else what 测  试 fills), a failing line must stop the playing with the
// line and the player's reason, and Esc must stop a playing in its pause.
#include "app/playback/script_playback.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>
#include <string>
#include <vector>

#include "app/recorder/recorder.h"
#include "app/window/form_controls.h"
#include "tests/app/tool_window.h"
#include "tests/support/event_wait.h"
#include "tests/support/fixture_server.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/player_pages.h"
#include "tests/support/x_input.h"

namespace {

namespace controls = app::controls;
using test_support::ModalAnswers;

// A playing that a kept pause of kLongPause seconds would hold up is
// stopped by a guard after kGuardMs, far less than the pause and far more
// than the steps take without it.
constexpr int kLongPause = 600;
// With kLongPause at 600 s (600000 ms) the guard fires at a tenth of one pause, and the tests that
// arm it wait kGuardMs + 30000 = 90000 ms, so even a playing the guard had to stop has ended
// before their wait gives up.
constexpr int kGuardMs = 60000;

// Each test plays through the real window and then reads what SetUp's connections gathered: the
// lines reported as started, whether each was shown, and whether the playing finished.
class ScriptPlaybackTest : public tool_window::ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so this check keeps
        // the steps below from touching a window that did not come up.
        if (HasFatalFailure()) return;
        ASSERT_NE(server().port(), 0);
        // Requests left from before this test are dropped, so a later waitForRequest can only be
        // answered by what this test's playing sent.
        server().clearRequests();
        playback_ = app::playbackOf(window());
        ASSERT_NE(playback_, nullptr);
        // At the moment each line starts, this records its number and checks both that the title
        // names that line and that the script box's selection is exactly that line's text; using
        // playback_ as the context ties the connection's life to that object.
        QObject::connect(playback_, &app::ScriptPlayback::lineStarted, playback_, [this](int line) {
            started_.push_back(line);
            auto* box = qobject_cast<QPlainTextEdit*>(window().control(controls::kScriptBox));
            shown_.push_back(
                window().windowTitle().contains(QStringLiteral("播放第 %1 行").arg(line)) &&
                box->textCursor().selectedText() == lineText(line));
        });
        // Set once the playing has ended in any way; waitForEnd polls this flag.
        QObject::connect(playback_, &app::ScriptPlayback::finished, playback_,
                         [this] { ended_ = true; });
    }

    static test_support::FixtureServer& server() { return test_support::playerPages(); }

    // Gives the full URL of a fixture page as std::string, so it can be joined with the script's
    // other lines by +.
    std::string address(const char* path) {
        return server().url(QLatin1String(path)).toStdString();
    }

    QString lineText(int line) {
        const QString box = QString::fromStdString(window().controlText(controls::kScriptBox));
        return box.split(QStringLiteral("\r\n")).value(line - 1);
    }

    // Puts `text` into the script box and presses `key` in the window.
    void playWithKey(const std::string& text, const char* key) {
        // The pointer click makes the window active and the script box the focus, so the key
        // reaches the window; an ASSERT here returns only from this helper.
        window().setControlText(controls::kScriptBox, text);
        ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kScriptBox)));
        ASSERT_TRUE(test_support::pressKey(QLatin1String(key)));
    }

    // Until the playing that the key started has ended.
    bool waitForEnd(int timeoutMs = 60000) {
        return test_support::waitFor([&] { return ended_; }, timeoutMs);
    }

    // Clicks the middle of the page element with this id with the real
    // pointer, until it has the focus.
    bool focusOnPage(const char* id) {
        // Each try takes the element's centre in CSS pixels, scales it by the view's zoom (a
        // centre of (100, 40) at zoom 1.5 is clicked at (150, 60) in the view) and clicks there on
        // the screen, then waits up to 1 s for the focus; tries repeat for up to 20 s.
        return test_support::waitFor(
            [&] {
                const QJsonArray box =
                    QJsonDocument::fromJson(
                        evaluate(
                            QStringLiteral("(() => { const r = document.getElementById('%1')"
                                           ".getBoundingClientRect(); return JSON.stringify("
                                           "[r.left + r.width / 2, r.top + r.height / 2]); })()")
                                .arg(QLatin1String(id)))
                            .toString()
                            .toUtf8())
                        .array();
                // When the script gives no two-number array, for example while the element is not
                // there yet, this try fails and the outer wait tries again.
                if (box.size() != 2) return false;
                const double zoom = view().zoomFactor();
                test_support::clickAt(view().mapToGlobal(
                    QPoint(int(box.at(0).toDouble() * zoom), int(box.at(1).toDouble() * zoom))));
                return test_support::waitFor(
                    [&] { return evaluate("document.activeElement.id").toString() == id; }, 1000);
            },
            20000);
    }

    // Stops a playing that still runs after kGuardMs.
    void armGuard() {
        // Fires only once, kGuardMs after arming; a playing that already ended is left alone, and
        // guardStopped_ lets a test tell a guard stop from an ordinary end.
        QTimer::singleShot(kGuardMs, playback_, [this] {
            if (!playback_->playing()) return;
            guardStopped_ = true;
            playback_->stop();
        });
    }

    // Form encoding writes spaces as '+', which QUrlQuery does not read as a space, so '+' is
    // replaced before decoding: "a+b%2B" gives "a b+".
    static QString field(const QByteArray& encoded, const char* name) {
        QUrlQuery query(QString::fromUtf8(encoded).replace(QLatin1Char('+'), QLatin1Char(' ')));
        return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
    }

    app::ScriptPlayback* playback_ = nullptr;
    // Line numbers in the order lineStarted reported them; shown_ holds, at the same index,
    // whether that line was shown while it played.
    std::vector<int> started_;
    std::vector<bool> shown_;
    bool ended_ = false;
    bool guardStopped_ = false;
};

TEST_F(ScriptPlaybackTest, F5PlaysTheScriptBoxAcrossTwoPagesShowingEachLine) {
    auto* picture = qobject_cast<QLabel*>(window().control(controls::kPickerPicture));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->actions().contains(playback_->playAction()));
    EXPECT_TRUE(picture->actions().contains(playback_->quickAction()));
    EXPECT_TRUE(picture->toolTip().contains(QStringLiteral("F5")));
    EXPECT_TRUE(picture->toolTip().contains(QStringLiteral("Shift+F5")));
    const QString title = window().windowTitle();

    // No answers are prepared and none are expected; any dialog that appears fails the check
    // below.
    ModalAnswers answers({});
    playWithKey(address("/login.html") +
                    "\r\n"
                    "填表文本|user|0|1\r\n"
                    "点击按钮|登录|3|0\r\n"
                    "点击链接|下一步|3|0\r\n"
                    "填表文本|comment|1|0\r\n"
                    "点击按钮|post|0|0",
                "F5");
    // The player's results are checked step by step, so a failing step is reported with its line
    // number and reason.
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(answers.seen().empty()) << answers.seen().front().text.toStdString();
    for (const player::StepResult& step : playback_->lastResult().steps)
        EXPECT_EQ(step.outcome, player::Outcome::Ok)
            << "line " << step.lineNumber << ": " << step.reason.toStdString();
    EXPECT_EQ(started_, (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(shown_, std::vector<bool>(5, true)) << "a line was not shown while it played";
    EXPECT_EQ(window().windowTitle(), title);

    // Without a recorded value, a fill line fills in what 测  试 fills.
    const auto login = server().waitForRequest("/next.html?");
    ASSERT_TRUE(login);
    EXPECT_EQ(field(login->target.mid(login->target.indexOf('?') + 1), "user"),
              QStringLiteral("测试成功"));
    // The comment form is posted, so its value is read from the request body rather than the
    // target.
    const auto posted = server().waitForRequest("/submit/comment");
    ASSERT_TRUE(posted);
    EXPECT_EQ(field(posted->body, "comment"), QStringLiteral("测试成功"));
}

TEST_F(ScriptPlaybackTest, ARecordedFillLinePlaysTheValueTypedWhenItWasRecorded) {
    // The spy is made before setUrl so the page's loadFinished cannot be missed.
    QSignalSpy finished(&view(), &QWebEngineView::loadFinished);
    view().setUrl(QUrl(QString::fromStdString(address("/login.html"))));
    ASSERT_TRUE(finished.wait(20000));
    window().setControlText(controls::kScriptBox, "");
    app::Recorder* recorder = app::recorderOf(window());
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kScriptBox)));
    // The user field holds the focus before recording starts, so every key typed afterwards goes
    // into it.
    ASSERT_TRUE(focusOnPage("user"));
    ASSERT_TRUE(test_support::pressKey(QStringLiteral("F9")));
    ASSERT_TRUE(test_support::waitFor([&] { return recorder->recording(); }, 5000));
    ASSERT_TRUE(test_support::typeKeys(QStringLiteral("kittens")));
    // Tab moves the focus on; the test waits until a line naming the user field has appeared in
    // the box.
    ASSERT_TRUE(test_support::pressKey(QStringLiteral("Tab")));
    ASSERT_TRUE(test_support::waitFor(
        [&] {
            return window().controlText(controls::kScriptBox).find("|user|") != std::string::npos;
        },
        15000))
        << window().controlText(controls::kScriptBox);
    // The hand-written lines are appended after recording stops; the first ends in \r\n so the
    // second becomes a line of its own.
    recorder->stop();
    // Lines added by hand play with the recorded one: a fill line that was
    // not recorded fills in what 测  试 fills, and the form goes.
    window().appendControlText(controls::kScriptBox, "填表标题|pass|0|0\r\n");
    window().appendControlText(controls::kScriptBox, "点击按钮|登录|3|0");
    // Requests sent while recording are cleared, so the /next.html? request read below comes from
    // the playing.
    server().clearRequests();

    ModalAnswers answers({});
    ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kScriptBox)));
    ASSERT_TRUE(test_support::pressKey(QStringLiteral("shift+F5")));
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(answers.seen().empty()) << answers.seen().front().text.toStdString();
    const auto login = server().waitForRequest("/next.html?");
    ASSERT_TRUE(login);
    // Both fields come from one GET: user carries the recorded value, pass the value a line
    // without one fills in.
    const QByteArray sent = login->target.mid(login->target.indexOf('?') + 1);
    EXPECT_EQ(field(sent, "user"), QStringLiteral("kittens"));
    EXPECT_EQ(field(sent, "pass"), QStringLiteral("测试成功"));
}

// A button whose id changed since it was recorded is found by a code that
// found it then, as scriptplayer finds it through the companion.
TEST_F(ScriptPlaybackTest, ARecordedLineWhoseElementWasRenamedPlaysThroughItsAlternative) {
    QSignalSpy finished(&view(), &QWebEngineView::loadFinished);
    view().setUrl(QUrl(QString::fromStdString(address("/renamed.html"))));
    ASSERT_TRUE(finished.wait(20000));
    window().setControlText(controls::kScriptBox, "");
    app::Recorder* recorder = app::recorderOf(window());
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kScriptBox)));
    ASSERT_TRUE(test_support::pressKey(QStringLiteral("F9")));
    ASSERT_TRUE(test_support::waitFor([&] { return recorder->recording(); }, 5000));
    // The button's centre in CSS pixels, found the same way as focusOnPage finds it, then scaled
    // by the zoom before the click.
    const QJsonArray box =
        QJsonDocument::fromJson(evaluate("(() => { const r = document.getElementById('go')"
                                         ".getBoundingClientRect(); return JSON.stringify("
                                         "[r.left + r.width / 2, r.top + r.height / 2]); })()")
                                    .toString()
                                    .toUtf8())
            .array();
    ASSERT_EQ(box.size(), 2);
    const double zoom = view().zoomFactor();
    test_support::clickAt(view().mapToGlobal(
        QPoint(int(box.at(0).toDouble() * zoom), int(box.at(1).toDouble() * zoom))));
    ASSERT_TRUE(test_support::waitFor(
        [&] {
            return window().controlText(controls::kScriptBox).find("点击按钮|go|0|") !=
                   std::string::npos;
        },
        15000))
        << window().controlText(controls::kScriptBox);
    // The recorded click must have sent the form before recording stops.
    ASSERT_TRUE(server().waitForRequest("/next.html?word=renamed"));
    // The page the click led to is shown, as a user sees it before F5.
    ASSERT_TRUE(test_support::waitFor(
        [&] {
            return view().url().path() == QStringLiteral("/next.html") &&
                   evaluate("document.readyState").toString() == QStringLiteral("complete");
        },
        20000));
    recorder->stop();
    server().clearRequests();

    // One OK is prepared for a dialog, yet the check below expects that no dialog appeared.
    ModalAnswers answers({ModalAnswers::ok()});
    ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kScriptBox)));
    ASSERT_TRUE(test_support::pressKey(QStringLiteral("shift+F5")));
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(answers.seen().empty()) << answers.seen().front().text.toStdString();
    // String() turns a missing item into "null", so the comparison fails both when the count is
    // wrong and when the item was never stored.
    EXPECT_EQ(evaluate("String(sessionStorage.getItem('renamedVisits'))").toString(),
              QStringLiteral("2"))
        << "the button was not renamed when played";
    EXPECT_TRUE(server().waitForRequest("/next.html?word=renamed"));
}

TEST_F(ScriptPlaybackTest, AFailingLineStopsWithTheLineAndThePlayersReason) {
    ModalAnswers answers({ModalAnswers::ok()});
    playWithKey(address("/login.html") +
                    "\r\n"
                    "填表文本|user|0|0\r\n"
                    "点击按钮|nowhere|0|0\r\n"
                    "填表标题|pass|0|0",
                "F5");
    ASSERT_TRUE(waitForEnd());
    // Exactly one dialog: the failure report, giving the line and the player's reason.
    ASSERT_EQ(answers.seen().size(), 1U);
    EXPECT_EQ(answers.seen()[0].text,
              QStringLiteral("播放没有做完\n第 3 行：element not found after 10 s"));
    EXPECT_EQ(started_, (std::vector<int>{2, 3}));
    EXPECT_EQ(evaluate("document.getElementById('user').value").toString(),
              QStringLiteral("测试成功"));
    EXPECT_EQ(evaluate("document.getElementById('pass').value").toString(), QString())
        << "a line after the failing one was played";
}

TEST_F(ScriptPlaybackTest, AScriptThePlayerRefusesIsNotPlayed) {
    // The view starts on about:blank, so any load of the script's address would show in the URL
    // checked at the end.
    window().browser()->setUrl(QUrl(QStringLiteral("about:blank")));
    ModalAnswers answers({ModalAnswers::ok()});
    playWithKey(address("/login.html") +
                    "\r\n"
                    "填表文本||0|0\r\n"
                    "点击按钮|登录|3",
                "F5");
    // The test waits for the dialog rather than for the end, since a refused script is expected
    // never to start a line.
    ASSERT_TRUE(test_support::waitFor([&] { return !answers.seen().empty(); }, 10000));
    EXPECT_EQ(answers.seen()[0].text,
              QStringLiteral("播放器不会播放这个脚本：\n第 2 行：代码是空的\n"
                             "第 3 行：应当是“网页操作类|代码|代码种类|时间”四项，只有 3 项"));
    EXPECT_TRUE(started_.empty());
    EXPECT_EQ(view().url(), QUrl(QStringLiteral("about:blank"))) << "the address was loaded";
}

TEST_F(ScriptPlaybackTest, ShiftF5PlaysWithoutThePauses) {
    ModalAnswers answers({});
    armGuard();
    // Each line asks for a pause of kLongPause seconds; if a pause were kept, the guard would stop
    // the playing after kGuardMs.
    playWithKey(address("/login.html") + "\r\n填表文本|user|0|" + std::to_string(kLongPause) +
                    "\r\n点击按钮|登录|3|" + std::to_string(kLongPause),
                "shift+F5");
    ASSERT_TRUE(waitForEnd(kGuardMs + 30000));
    EXPECT_FALSE(guardStopped_) << "the pause was kept";
    // A playing that ran to its end without being stopped, neither by Esc nor by the guard.
    EXPECT_FALSE(playback_->lastStopped());
    ASSERT_EQ(playback_->lastResult().steps.size(), 2U);
    for (const player::StepResult& step : playback_->lastResult().steps)
        EXPECT_EQ(step.outcome, player::Outcome::Ok) << step.reason.toStdString();
    EXPECT_TRUE(server().waitForRequest("/next.html?user="));
    EXPECT_TRUE(answers.seen().empty());
}

TEST_F(ScriptPlaybackTest, EscStopsAPlayingInItsPauseAndKeepsTheWindow) {
    ModalAnswers answers({});
    armGuard();
    // Esc as soon as the line with the long pause begins: the key is taken
    // while the playing waits.
    QObject::connect(playback_, &app::ScriptPlayback::lineStarted, playback_, [](int line) {
        if (line == 2) test_support::pressKey(QStringLiteral("Escape"));
    });
    playWithKey(address("/login.html") + "\r\n填表文本|user|0|" + std::to_string(kLongPause) +
                    "\r\n填表标题|pass|0|0",
                "F5");
    ASSERT_TRUE(waitForEnd(kGuardMs + 30000));
    EXPECT_FALSE(guardStopped_) << "Esc did not stop the playing";
    EXPECT_TRUE(playback_->lastStopped());
    EXPECT_TRUE(window().isVisible()) << "Esc closed the window while playing";
    EXPECT_TRUE(answers.seen().empty());
    EXPECT_EQ(started_, std::vector<int>{2});
    EXPECT_EQ(evaluate("document.getElementById('pass').value").toString(), QString());
}

}  // namespace
