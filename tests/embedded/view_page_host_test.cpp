// The player's own step code playing on the embedded view: the same script
// that scriptplayer plays in a launched browser fills, clicks, follows the
// navigations and posts its form in the page that the window shows, and a
// failing step stops with the reason that scriptplayer gives.
#include "embedded/view_page_host.h"

#include <gtest/gtest.h>

#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/window/browser_view.h"
#include "page/web_page.h"
#include "player/exit_status.h"
#include "player/play_observer.h"
#include "player/play_settings.h"
#include "player/script_player.h"
#include "script/script_format.h"
#include "tests/support/event_wait.h"
#include "tests/support/fixture_server.h"
#include "tests/support/player_pages.h"

namespace {

// Each test builds a fresh window and view, plays a script on the view's page through
// ViewPageHost, and then checks the step results against the requests that the fixture server
// recorded.
class ViewPageHostTest : public testing::Test {
protected:
    // The server is static and shared by every test in this suite, which is why SetUp clears its
    // requests first.
    static test_support::FixtureServer& server() { return test_support::playerPages(); }

    void SetUp() override {
        // A port of 0 stops the test before any window or view is made.
        ASSERT_NE(server().port(), 0);
        // Without this, waitForRequest could match a request left over from an earlier test that
        // used the same paths.
        server().clearRequests();
        window_.resize(600, 400);
        view_ = app::createBrowserView(&window_);
        view_->setGeometry(0, 0, 600, 400);
        window_.show();
        // Playing starts only once the window is exposed; if that wait fails, the test stops here.
        ASSERT_TRUE(test_support::waitForExposed(window_));
    }

    // Returns std::string so the address can be joined directly with the step lines to form the
    // script text, whose first line is the address to open.
    std::string address(const char* path) { return server().url(path).toStdString(); }

    // Tells the steps that begin.
    struct StepStarts final : player::PlayObserver {
        std::function<void(const script::Step&, int, int)> started;
        // A step start is forwarded only when a callback was given; with none, the observer does
        // nothing.
        void stepStarted(const script::Step& step, int number, int count) override {
            if (started) started(step, number, count);
        }
    };

    // The host, observer and player live only for this call, so each play starts from the view's
    // current page with no state carried over; the script name passed to the player is always
    // "view.ini".
    player::ScriptResult play(const std::string& text, player::PlaySettings settings,
                              std::function<void(const script::Step&, int, int)> stepStarted = {}) {
        // The text goes through encodeScript before parseScript, so the parser sees encoded bytes
        // rather than the raw string; a script that is not playable fails the test but is still
        // played.
        const script::Script script = script::parseScript(script::encodeScript(text));
        EXPECT_TRUE(script.isPlayable());
        embedded::ViewPageHost host(view_->page());
        StepStarts observer;
        observer.started = std::move(stepStarted);
        player::ScriptPlayer player(settings, observer);
        return player.play(host, QStringLiteral("view.ini"), script);
    }

    // The value of a page expression, read while the player waits.
    QString evaluate(const QString& expression) {
        QString value;
        bool done = false;
        // runJavaScript answers asynchronously; waitFor keeps events running for up to 10 s until
        // the callback sets done, and on timeout an empty string is returned.
        view_->page()->runJavaScript(expression, [&](const QVariant& result) {
            value = result.toString();
            done = true;
        });
        EXPECT_TRUE(test_support::waitFor([&] { return done; }, 10000)) << "no answer";
        return value;
    }

    static QString field(const QByteArray& encoded, const char* name) {
        // Form encoding writes a space as '+', which QUrlQuery does not decode, so each '+' is
        // turned into a space first; percent escapes are then decoded, so "extra=a%7C%7Cb" gives
        // "a||b".
        QUrlQuery query(QString::fromUtf8(encoded).replace(QLatin1Char('+'), QLatin1Char(' ')));
        return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
    }

    QWidget window_;
    QWebEngineView* view_ = nullptr;
};

TEST_F(ViewPageHostTest, PlaysAScriptAcrossNavigations) {
    player::PlaySettings options;
    options.text = "第一行";
    options.title = "张三";
    options.timeScale = 0;
    // The fill steps take their values from the settings: the user field gets text and the pass
    // field gets title. The script step's 'a||b' must reach the server unchanged, so the doubled
    // bar is not split as a field separator.
    const player::ScriptResult result =
        play(address("/login.html") +
                 "\r\n"
                 "填表文本|user|0|0\r\n"
                 "填表标题|pass|0|0\r\n"
                 "点击按钮|登录|3|0\r\n"
                 "点击链接|下一步|3|0\r\n"
                 "填表文本|comment|1|0\r\n"
                 "执行脚本|document.getElementById('extra').value = "
                 "'a||b'|JavaScript|0\r\n"
                 "点击按钮|post|0|0",
             options);
    ASSERT_TRUE(result.opened) << result.openError.toStdString();
    for (const player::StepResult& step : result.steps)
        EXPECT_EQ(step.outcome, player::Outcome::Ok)
            << "line " << step.lineNumber << ": " << step.reason.toStdString();
    EXPECT_EQ(result.exitStatus, player::kAllDone);

    // The login form sends its fields in the query of /next.html, so the part after '?' is parsed
    // like a form body.
    const auto login = server().waitForRequest("/next.html?");
    ASSERT_TRUE(login);
    // For "/next.html?user=a&pass=b", mid starts just past the '?' and gives "user=a&pass=b".
    const QByteArray sent = login->target.mid(login->target.indexOf('?') + 1);
    EXPECT_EQ(field(sent, "user"), QStringLiteral("第一行"));
    EXPECT_EQ(field(sent, "pass"), QStringLiteral("张三"));
    // The second form posts its fields in the request body instead.
    const auto posted = server().waitForRequest("/submit/comment");
    ASSERT_TRUE(posted);
    EXPECT_EQ(field(posted->body, "comment"), QStringLiteral("第一行"));
    EXPECT_EQ(field(posted->body, "extra"), QStringLiteral("a||b"));
}

TEST_F(ViewPageHostTest, StopsAtTheFailingStepWithThePlayersReason) {
    player::PlaySettings options;
    options.text = "x";
    options.timeScale = 0;
    // A timeout of 0.5 s bounds the wait for the missing button and appears in the step's reason.
    options.timeoutSeconds = 0.5;
    const player::ScriptResult result = play(address("/login.html") +
                                                 "\r\n"
                                                 "填表文本|user|0|0\r\n"
                                                 "点击按钮|nowhere|0|0\r\n"
                                                 "填表文本|pass|0|0",
                                             options);
    ASSERT_TRUE(result.opened);
    ASSERT_EQ(result.steps.size(), 3U);
    EXPECT_EQ(result.steps[0].outcome, player::Outcome::Ok);
    EXPECT_EQ(result.steps[1].outcome, player::Outcome::Failed);
    EXPECT_EQ(result.steps[1].reason, QStringLiteral("element not found after 0.5 s"));
    // Once step 2 fails, step 3 is recorded as NotRun and the exit status is kStepFailed.
    EXPECT_EQ(result.steps[2].outcome, player::Outcome::NotRun);
    EXPECT_EQ(result.exitStatus, player::kStepFailed);
}

// The window shows each line as it plays from what the player tells as a
// step begins: before the step has touched the page, and only for the
// steps that are played.
TEST_F(ViewPageHostTest, TellsEachStepAsItBeginsBeforeItActs) {
    // Holds one report per step start; the defaulted == lets each report be compared with its
    // expected row in a single check.
    struct Started {
        int lineNumber;
        int number;
        int count;
        QString userField;  // the page's field as the step began
        bool operator==(const Started&) const = default;
    };
    std::vector<Started> started;
    player::PlaySettings options;
    options.text = "x";
    options.timeScale = 0;
    options.timeoutSeconds = 0.5;
    const player::ScriptResult result =
        play(address("/login.html") +
                 "\r\n"
                 "填表文本|user|0|0\r\n"
                 "点击按钮|nowhere|0|0\r\n"
                 "填表文本|pass|0|0",
             options, [&](const script::Step& step, int number, int count) {
                 // The field is read inside the callback while the player waits, so it shows the
                 // page as it was before the step acted.
                 started.push_back({step.lineNumber, number, count,
                                    evaluate("document.getElementById('user').value")});
             });
    ASSERT_TRUE(result.opened);
    const std::vector<Started> expected = {{2, 1, 3, ""}, {3, 2, 3, "x"}};
    ASSERT_EQ(started.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(started[i], expected[i])
            << "told " << i << ": line " << started[i].lineNumber << ", step " << started[i].number
            << "/" << started[i].count << ", field \"" << started[i].userField.toStdString()
            << "\"";
}

TEST_F(ViewPageHostTest, AnAddressThatCannotLoadIsNotPlayed) {
    player::PlaySettings options;
    options.timeScale = 0;
    // Port 9 (discard): no service listens on it here, so the load is refused.
    const player::ScriptResult result =
        play("http://127.0.0.1:9/nothing.html\r\n执行脚本|1|JavaScript|0", options);
    EXPECT_FALSE(result.opened);
    EXPECT_TRUE(result.openError.startsWith(QStringLiteral("line 1: cannot load ")))
        << result.openError.toStdString();
}

}  // namespace
