// A script made with 确  定 alone, with no address line: 保存 offers the
// address of the page shown in the browser, and a script saved without it is
// refused by the player (exit 2) with the line named. The window is real and
// its buttons are clicked with the real pointer (xdotool); the player is the
// real program.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEngineView>

#include "app/window/form_controls.h"
#include "script/script_format.h"
#include "tests/support/event_wait.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/player_process.h"
#include "tests/support/x_input.h"

namespace {

namespace controls = app::controls;

using test_support::ModalAnswers;

constexpr auto kNoBrowser = "/nonexistent/chromium";
const QString kRefused =
    QStringLiteral("line 1 is an operation; the first line must be the page's address");

struct ForgottenAddressCase {
    const char* label;
    bool pageShown;
    std::optional<ModalAnswers::Answer> addressAnswer;  // none: nothing is offered
    bool addressAdded;
};

class ForgottenAddressTest : public test_support::MainWindowFixture,
                             public testing::WithParamInterface<ForgottenAddressCase> {
protected:
    QUrl pageUrl() const {
        return QUrl::fromLocalFile(QStringLiteral(FIXTURE_DIR "/player/login.html"));
    }

    void loadPage() {
        QWebEngineView* view = window().browser();
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        view->load(pageUrl());
        ASSERT_TRUE(loaded.wait(20000));
    }

    // 确  定 clicked with the pointer for one operation row.
    void compose(const char* code) {
        window().setControlText(controls::kCodeField, code);
        const std::string before = window().controlText(controls::kScriptBox);
        ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kComposeButton)));
        ASSERT_TRUE(test_support::waitFor(
            [&] { return window().controlText(controls::kScriptBox) != before; }));
    }
};

TEST_P(ForgottenAddressTest, SaveOffersTheAddressAndThePlayerRefusesWithout) {
    const ForgottenAddressCase& c = GetParam();
    ASSERT_TRUE(workDir().mkdir("dat"));
    if (c.pageShown) loadPage();
    compose("user");
    compose("pass");
    const std::string composed = window().controlText(controls::kScriptBox);
    ASSERT_EQ(composed, "填表文本|user|1|10\r\n填表文本|pass|1|10\r\n");

    std::vector<ModalAnswers::Answer> answers{ModalAnswers::typeAndAccept("login")};
    if (c.addressAnswer) answers.push_back(*c.addressAnswer);
    answers.push_back(ModalAnswers::ok());
    ModalAnswers modal(std::move(answers));
    ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kSaveButton)));
    const std::size_t dialogs = c.addressAnswer ? 3 : 2;
    ASSERT_TRUE(test_support::waitFor([&] { return modal.seen().size() >= dialogs; }));
    const auto& seen = modal.seen();
    ASSERT_EQ(seen.size(), dialogs);
    if (c.addressAnswer) {
        EXPECT_TRUE(seen[1].text.contains(pageUrl().toString())) << seen[1].text.toStdString();
        EXPECT_EQ(seen[1].defaultButton, QStringLiteral("是(&Y)"));
    }
    const QString message = seen.back().text;
    EXPECT_TRUE(message.startsWith(QStringLiteral("保存成功\n"))) << message.toStdString();

    const std::string expected =
        c.addressAdded ? pageUrl().toString().toStdString() + "\r\n" + composed : composed;
    EXPECT_EQ(window().controlText(controls::kScriptBox), expected);
    const QString path = workDir().filePath("dat/login.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), script::encodeScript(expected));

    // The player reads the file as saved. Refused, it starts no browser
    // (exit 2); accepted, it goes on to start one, which is not there (3).
    const auto run =
        test_support::runScriptPlayer({"--browser", kNoBrowser, "--text", "x", path}, 30000);
    ASSERT_TRUE(run.finished);
    if (c.addressAdded) {
        EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("第 1 行"))) << message.toStdString();
    } else {
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(path + ":1: " + kRefused)) << run.err.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("第 1 行：是网页操作，但第一行必须是网页地址")))
            << message.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForgottenAddressTest,
    testing::Values(
        ForgottenAddressCase{"Accepted", true, ModalAnswers::shown(ModalAnswers::yes()), true},
        ForgottenAddressCase{"Declined", true, ModalAnswers::shown(ModalAnswers::no()), false},
        ForgottenAddressCase{"NoPageToOffer", false, std::nullopt, false}),
    [](const testing::TestParamInfo<ForgottenAddressCase>& info) {
        return std::string(info.param.label);
    });

}  // namespace
