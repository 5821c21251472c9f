// Record mode in the real window under X: F9, then the real pointer and
// keyboard (xdotool) on fixture pages served over HTTP that do what sites
// do: a search box sent with Enter, result links without ids that navigate,
// a select box and a check box, a field in a same-origin frame, and a
// sign-in form whose submit is a <button> without id or name. The script
// box must hold, line for line, what composing the same operations by hand
// gives; the password never shows in it.
#include "app/recorder/recorder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "app/window/form_controls.h"
#include "script/companion_file.h"
#include "script/script_format.h"
#include "tests/app/recording_window.h"
#include "tests/support/event_wait.h"
#include "tests/support/fixture_server.h"
#include "tests/support/x_input.h"

namespace {

namespace controls = app::controls;
using std::chrono::milliseconds;

TEST(RecordedSecondsTest, ThePauseRoundedUpAndAtLeastOne) {
    const std::pair<int, int> cases[] = {{0, 1},    {1, 1},    {999, 1},  {1000, 1},
                                         {1001, 2}, {2500, 3}, {3000, 3}, {-50, 1}};
    for (const auto& [pause, seconds] : cases)
        EXPECT_EQ(app::recordedSeconds(milliseconds(pause)), seconds) << pause << " ms";
}

class RecorderTest : public recording_window::RecordingWindowTest {};

TEST_F(RecorderTest, F9AndTheCrossHairsMenuStartAndStopRecording) {
    loadServed("/search.html");
    auto* picture = qobject_cast<QLabel*>(window().control(controls::kPickerPicture));
    ASSERT_NE(picture, nullptr);
    // Both ways are named where the user looks for them.
    EXPECT_TRUE(picture->toolTip().contains(QStringLiteral("F9")))
        << picture->toolTip().toStdString();
    EXPECT_EQ(picture->contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_TRUE(picture->actions().contains(recorder_->action()));
    EXPECT_EQ(recorder_->action()->shortcut(), QKeySequence(Qt::Key_F9));
    const QString title = window().windowTitle();

    ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kScriptBox)));
    ASSERT_TRUE(test_support::pressKey(QStringLiteral("F9")));
    ASSERT_TRUE(test_support::waitFor([&] { return recorder_->recording(); }, 5000));
    EXPECT_TRUE(window().windowTitle().contains(QStringLiteral("录制中")));
    // Into an empty script box: the page's address first.
    EXPECT_EQ(lines(), std::vector<std::string>{served("/search.html").toStdString()});

    // An address opened from the address box goes there by a script line.
    window().setControlText(controls::kAddressField, served("/results.html").toStdString());
    auto* open = qobject_cast<QPushButton*>(window().control(controls::kOpenButton));
    ASSERT_TRUE(test_support::clickWithPointer(*open));
    ASSERT_TRUE(waitForLines(2));
    EXPECT_EQ(lines().at(1) + "\r\n",
              script::composeLine(
                  script::kRunScript,
                  "location.href = \"" + served("/results.html").toStdString() + "\";", "0", "1"));
    waitForPage("results");

    ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kScriptBox)));
    ASSERT_TRUE(test_support::pressKey(QStringLiteral("F9")));
    ASSERT_TRUE(test_support::waitFor([&] { return !recorder_->recording(); }, 5000));
    EXPECT_EQ(window().windowTitle(), title);
}

// A click on a page that the window has not yet asked for actions (a new
// document, before its first take) still becomes a line: the listener is
// in every document from its creation and tells of the action itself. With
// the window's asking put off, nothing else could bring the click.
TEST_F(RecorderTest, AClickBeforeTheWindowAsksTheNewPageIsKept) {
    loadServed("/search.html");
    ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kScriptBox)));
    ASSERT_TRUE(test_support::pressKey(QStringLiteral("F9")));
    ASSERT_TRUE(test_support::waitFor([&] { return recorder_->recording(); }, 5000));
    recorder_->setPollInterval(std::chrono::hours(1));
    // Opened from the address box: the window asks the new page nothing.
    window().setControlText(controls::kAddressField, served("/results.html").toStdString());
    ASSERT_TRUE(test_support::clickWithPointer(
        *qobject_cast<QPushButton*>(window().control(controls::kOpenButton))));
    ASSERT_TRUE(waitForLines(2));
    waitForPage("results");
    clickOnPage(R"(a[href="settings.html"] span)");
    ASSERT_TRUE(waitForLines(3)) << window().controlText(controls::kScriptBox);
    const std::string line = lines().at(2);
    EXPECT_EQ(line + "\r\n", script::composeLine(script::kClickLink, "Settings and sign-in", "3",
                                                 line.substr(line.rfind('|') + 1)));
    waitForPage("settings");
}

TEST_F(RecorderTest, AFlowOverThreePagesBecomesTheLinesComposedByHand) {
    loadServed("/search.html");
    // The window active first, then the pointer into the search box (the
    // page may take input only once its first frame is drawn: clicked until
    // the field has the focus).
    ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kScriptBox)));
    focusOnPage("input[name=q]");
    if (HasFailure()) return;
    ASSERT_TRUE(test_support::pressKey(QStringLiteral("F9")));
    ASSERT_TRUE(test_support::waitFor([&] { return recorder_->recording(); }, 5000));

    // Search: typed, sent with Enter (the form has no button).
    ASSERT_TRUE(test_support::typeKeys(QStringLiteral("kittens")));
    ASSERT_TRUE(test_support::pressKey(QStringLiteral("Return")));
    EXPECT_TRUE(server().waitForRequest("/results.html?q=kittens", 20000).has_value())
        << "page " << view().url().toString().toStdString() << ", field "
        << evaluate("document.querySelector('input[name=q]').value").toString().toStdString()
        << ", script box:\n"
        << window().controlText(controls::kScriptBox);
    waitForPage("results");
    // A link without id, clicked on the <span> inside it, navigates.
    clickOnPage(R"(a[href="settings.html"] span)");
    waitForPage("settings");
    ASSERT_TRUE(test_support::waitFor(
        [&] {
            return evaluate(
                       "!!document.getElementById('side').contentDocument"
                       " .getElementById('city')")
                .toBool();
        },
        10000));
    // A select box chosen with the keyboard, a check box clicked.
    clickOnPage("#size");
    ASSERT_TRUE(test_support::pressKey(QStringLiteral("Down")));
    ASSERT_TRUE(test_support::pressKey(QStringLiteral("Return")));
    ASSERT_TRUE(test_support::waitFor(
        [&] { return evaluate("document.getElementById('size').value").toString() == "large"; },
        10000));
    clickOnPage("#news");
    // A field in the frame, then the sign-in form.
    clickOnPage("#side >> #city");
    ASSERT_TRUE(test_support::typeKeys(QStringLiteral("Paris")));
    clickOnPage("#user");
    ASSERT_TRUE(test_support::typeKeys(QStringLiteral("ada")));
    clickOnPage("#pass");
    ASSERT_TRUE(test_support::typeKeys(QStringLiteral("secret")));
    clickOnPage("button[type=submit]");
    const auto signIn = server().waitForRequest("/signin", 20000);
    ASSERT_TRUE(signIn.has_value()) << "the form was never posted";
    EXPECT_EQ(signIn->method, "POST");
    EXPECT_EQ(signIn->body, "username=ada&password=secret");

    const std::string frameField =
        R"(document.getElementById("side").contentDocument.getElementById("city"))";
    const std::string fire = R"(e.dispatchEvent(new Event("input", {bubbles: true})); )"
                             R"(e.dispatchEvent(new Event("change", {bubbles: true}));)";
    struct Expected {
        std::string_view kind;
        std::string code;
        const char* codeKind;
    };
    const std::vector<Expected> expected = {
        {script::kFillTitle, "q", "1"},
        {script::kRunScript,
         R"js(var f = document.querySelector(":root > body:nth-of-type(1) > form:nth-of-type(1)"); )js"
         R"js(if (f.requestSubmit) f.requestSubmit(); else f.submit();)js",
         "0"},
        {script::kClickLink, "Settings and sign-in", "3"},
        {script::kRunScript,
         R"js(var e = document.getElementById("size"); e.value = "large"; )js" + fire, "0"},
        {script::kRunScript,
         R"js(var e = document.getElementById("news"); if (e.checked !== true) e.click();)js", "0"},
        {script::kRunScript, "var e = " + frameField + R"js(; e.value = "Paris"; )js" + fire, "0"},
        {script::kFillTitle, "user", "0"},
        {script::kFillTitle, "pass", "0"},
        {script::kClickButton, "Log In", "3"},
    };
    ASSERT_TRUE(waitForLines(1 + expected.size()));
    const std::vector<std::string> recorded = lines();
    ASSERT_EQ(recorded.size(), 1 + expected.size()) << window().controlText(controls::kScriptBox);
    EXPECT_EQ(recorded.front(), served("/search.html").toStdString());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string& line = recorded.at(i + 1);
        // The seconds are the user's pauses: a whole number, at least 1.
        const std::string seconds = line.substr(line.rfind('|') + 1);
        EXPECT_GE(std::atoi(seconds.c_str()), 1) << line;
        EXPECT_EQ(std::to_string(std::atoi(seconds.c_str())), seconds) << line;
        EXPECT_EQ(line + "\r\n", script::composeLine(expected[i].kind, expected[i].code,
                                                     expected[i].codeKind, seconds))
            << "line " << i + 2;
    }
    const std::string box = window().controlText(controls::kScriptBox);
    EXPECT_EQ(box.find("secret"), std::string::npos) << "the password is in the script box";

    // Beside the lines: the values typed and the codes that find each
    // element, best first; the password's value only when asked for.
    const auto notes = recorder_->companionLines(box, false);
    const auto noteOf = [&](int line) -> const script::CompanionLine* {
        for (const auto& note : notes)
            if (note.lineNumber == line) return &note;
        return nullptr;
    };
    ASSERT_NE(noteOf(8), nullptr);
    EXPECT_EQ(noteOf(8)->code, "user");
    EXPECT_EQ(noteOf(8)->value, std::optional<std::string>("ada"));
    ASSERT_EQ(noteOf(8)->alternatives.size(), 2u);
    EXPECT_EQ(noteOf(8)->alternatives.at(1).code, "username");
    ASSERT_NE(noteOf(9), nullptr);
    EXPECT_TRUE(noteOf(9)->password);
    EXPECT_FALSE(noteOf(9)->value.has_value());
    EXPECT_TRUE(recorder_->recordedPassword(box));
    ASSERT_NE(noteOf(10), nullptr);
    ASSERT_FALSE(noteOf(10)->alternatives.empty());
    EXPECT_EQ(noteOf(10)->alternatives.front().code, "Log In");
    EXPECT_EQ(script::encodeCompanion(QStringLiteral("flow.ini"), notes).indexOf("secret"), -1);
    for (const auto& note : recorder_->companionLines(box, true))
        if (note.lineNumber == 9) {
            EXPECT_EQ(note.value, std::optional<std::string>("secret"));
        }

    // The whole box is a script the player reads without a problem.
    EXPECT_TRUE(script::parseScript(script::encodeScript(box)).isPlayable());

    // 保存 writes the script and its companion; asked about the password,
    // the user says no.
    ASSERT_TRUE(workDir().mkdir("dat"));
    {
        using test_support::ModalAnswers;
        ModalAnswers modal(
            {ModalAnswers::typeAndAccept("flow"), ModalAnswers::no(), ModalAnswers::ok()});
        MainWindowFixture::click(controls::kSaveButton);
        ASSERT_EQ(modal.seen().size(), 3u);
        EXPECT_TRUE(modal.seen()[1].text.contains(QStringLiteral("密码")));
        EXPECT_TRUE(modal.seen()[2].text.contains(QStringLiteral("flow.ini.json")));
    }
    QFile saved(workDir().filePath("dat/flow.ini"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), script::encodeScript(box));
    QFile companion(workDir().filePath("dat/flow.ini.json"));
    ASSERT_TRUE(companion.open(QIODevice::ReadOnly));
    const QByteArray companionBytes = companion.readAll();
    EXPECT_EQ(companionBytes.indexOf("secret"), -1);
    const QJsonArray entries =
        QJsonDocument::fromJson(companionBytes).object().value("lines").toArray();
    bool userValue = false;
    for (const QJsonValue entry : entries)
        userValue |= entry.toObject().value("line").toInt() == 8 &&
                     entry.toObject().value("value").toString() == "ada";
    EXPECT_TRUE(userValue) << companionBytes.toStdString();
}

}  // namespace
