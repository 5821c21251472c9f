// What the player's core tells its observers while it plays: every event
// of a script, in order, with what the reports and the window rely on (the
// alternative that found an element, the screenshot of a failed step, the
// run's own facts in the result).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "cdp/page_session.h"
#include "player/companion.h"
#include "player/exit_status.h"
#include "player/play_observer.h"
#include "player/script_player.h"
#include "script/script_format.h"
#include "tests/support/player_pages.h"

namespace {

// Writes each event down as one short line.
class EventLog final : public player::PlayObserver {
public:
    // One line per callback, in call order. Each test compares the whole list at once.
    QStringList events;

    void scriptStarted(const QString& path, const script::Script& /*script*/) override {
        // Only the file name is logged, so expectations do not depend on the temporary folder's
        // path.
        events << "started " + QFileInfo(path).fileName();
    }
    void stepStarted(const script::Step& step, int number, int count) override {
        events << QStringLiteral("step %1/%2 line %3").arg(number).arg(count).arg(step.lineNumber);
    }
    void alternativeUsed(const player::StepResult& step, int index,
                         const script::Alternative& alternative) override {
        // In the first test, "user" is the second entry in the companion's list and is logged as
        // alternative 2.
        events << QStringLiteral("line %1 by alternative %2: %3")
                      .arg(step.lineNumber)
                      .arg(index)
                      .arg(QString::fromStdString(alternative.code));
    }
    void screenshotTaken(const player::StepResult& step, const QString& file) override {
        events << QStringLiteral("screenshot of line %1").arg(step.lineNumber);
        // Kept so the test can check that the file exists and is non-empty.
        screenshot = file;
    }
    void stepEnded(const player::StepResult& step, int /*count*/) override {
        events << QStringLiteral("ended line %1 %2")
                      .arg(step.lineNumber)
                      .arg(step.outcome == player::Outcome::Ok ? "ok" : "failed");
    }
    void scriptEnded(const player::ScriptResult& result) override {
        events << QStringLiteral("ended script %1").arg(result.exitStatus);
    }

    QString screenshot;
};

class ObserverTest : public testing::Test {
protected:
    // One browser session is shared by every test in the suite and deleted in TearDownTestSuite.
    static void SetUpTestSuite() {
        auto launched = cdp::PageSession::launch({});
        // On failure the assertion returns and session_ stays null. Each test's ASSERT_NE then
        // fails cleanly instead of dereferencing it.
        ASSERT_TRUE(launched.ok()) << launched.status().toString().toStdString();
        session_ = std::move(launched.value()).release();
    }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
    }

    static script::Script parse(const std::string& lines) {
        const std::string address = test_support::playerPages().url("/login.html").toStdString();
        return script::parseScript(script::encodeScript(address + "\r\n" + lines));
    }

    static cdp::PageSession* session_;
    // A fresh temporary folder for each test, holding the script path and screenshots.
    QTemporaryDir dir_;
};

cdp::PageSession* ObserverTest::session_ = nullptr;

TEST_F(ObserverTest, AScriptTellsItsStepsInOrderAndTheAlternativeThatFoundAnElement) {
    ASSERT_NE(session_, nullptr);
    const script::Script script = parse("填表标题|login_name|0|0\r\n填表文本|pass|0|0\r\n");
    player::Companion companion;
    companion.lines[2].alternatives = {{"login_name", 0}, {"user", 1}};
    player::PlaySettings settings;
    settings.text = "secret";
    settings.title = "ada";
    EventLog log;
    player::ScriptPlayer player(settings, log);
    const player::ScriptResult result =
        player.play(*session_, dir_.filePath("s.ini"), script, companion,
                    player::ScriptRun{4, 2, QStringLiteral("local browser"), 1.5, 0});
    EXPECT_EQ(log.events, (QStringList{"started s.ini", "step 1/2 line 2",
                                       "line 2 by alternative 2: user", "ended line 2 ok",
                                       "step 2/2 line 3", "ended line 3 ok", "ended script 0"}));
    // The run's facts come back in the result, and a second try that passed
    // is flaky.
    EXPECT_EQ(result.runIndex, 4);
    EXPECT_EQ(result.attempts, 2);
    // Flaky because the run passed on its second attempt.
    EXPECT_TRUE(result.flaky);
    EXPECT_DOUBLE_EQ(result.browserWaitSeconds, 1.5);
    EXPECT_EQ(result.endpoint, QStringLiteral("local browser"));
}

TEST_F(ObserverTest, AFailedStepIsToldWithItsScreenshotAndTheStepsAfterItAreNot) {
    ASSERT_NE(session_, nullptr);
    const script::Script script = parse("点击按钮|nothing-here|0|0\r\n点击按钮|login|0|0\r\n");
    player::PlaySettings settings;
    // A short timeout keeps the failing lookup from slowing the test.
    settings.timeoutSeconds = 0.3;
    settings.screenshotDir = dir_.filePath("shots");
    EventLog log;
    player::ScriptPlayer player(settings, log);
    const player::ScriptResult result = player.play(*session_, dir_.filePath("s.ini"), script);
    EXPECT_EQ(log.events,
              (QStringList{"started s.ini", "step 1/2 line 2", "screenshot of line 2",
                           "ended line 2 failed",
                           QStringLiteral("ended script %1").arg(player::kStepFailed)}));
    // A size above zero shows the screenshot file was actually written.
    EXPECT_TRUE(QFileInfo(log.screenshot).size() > 0) << log.screenshot.toStdString();
    EXPECT_EQ(result.steps[0].screenshot, log.screenshot);
    EXPECT_FALSE(result.flaky);
}

TEST_F(ObserverTest, APageThatDoesNotOpenEndsTheScriptWithoutSteps) {
    ASSERT_NE(session_, nullptr);
    // The address is given directly instead of through parse. The page cannot be opened, so the
    // script ends before its first step.
    const script::Script script =
        script::parseScript(script::encodeScript("http://127.0.0.1:1/\r\n点击按钮|x|0|0\r\n"));
    EventLog log;
    player::PlaySettings settings;
    player::ScriptPlayer player(settings, log);
    const player::ScriptResult result = player.play(*session_, dir_.filePath("s.ini"), script);
    EXPECT_EQ(
        log.events,
        (QStringList{"started s.ini", QStringLiteral("ended script %1").arg(player::kStepFailed)}));
    EXPECT_FALSE(result.opened);
    EXPECT_TRUE(result.openError.startsWith(QStringLiteral("line 1: ")))
        << result.openError.toStdString();
}

}  // namespace
