// From recording to playing, with nothing in between but the saved files:
// the real pointer and keyboard (xdotool) record a search sent with Enter,
// a result link that navigates and a sign-in form whose submit is a
// <button> without id or name; 保存 writes the script and its companion
// without the password; then the built scriptplayer plays the saved script
// against the same pages, the password given on its command line, and the
// fixture server must receive what was typed while recording.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <string>
#include <vector>

#include "app/window/form_controls.h"
#include "tests/app/recording_window.h"
#include "tests/support/event_wait.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/player_process.h"
#include "tests/support/x_input.h"

namespace {

namespace controls = app::controls;

class RecordSavePlayTest : public recording_window::RecordingWindowTest {
protected:
    // The number of the first line (the address being 1) that holds `part`;
    // 0 when none does.
    int lineHolding(const std::string& part) {
        const std::vector<std::string> all = lines();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].find(part) != std::string::npos) return int(i) + 1;
        return 0;
    }

    QByteArray savedBytes(const char* name) {
        QFile file(workDir().filePath(QStringLiteral("dat/") + QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    }
};

TEST_F(RecordSavePlayTest, ARecordedFlowSavedThenPlaysInScriptplayer) {
    loadServed("/search.html");
    ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kScriptBox)));
    focusOnPage("input[name=q]");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(test_support::pressKey(QStringLiteral("F9")));
    ASSERT_TRUE(test_support::waitFor([&] { return recorder_->recording(); }, 5000));

    ASSERT_TRUE(test_support::typeKeys(QStringLiteral("kittens")));
    ASSERT_TRUE(test_support::pressKey(QStringLiteral("Return")));
    ASSERT_TRUE(server().waitForRequest("/results.html?q=kittens", 20000).has_value());
    waitForPage("results");
    clickOnPage(R"(a[href="settings.html"] span)");
    waitForPage("settings");
    focusOnPage("#user");
    ASSERT_TRUE(test_support::typeKeys(QStringLiteral("ada")));
    focusOnPage("#pass");
    ASSERT_TRUE(test_support::typeKeys(QStringLiteral("secret")));
    clickOnPage("button[type=submit]");
    ASSERT_TRUE(server().waitForRequest("/signin", 20000).has_value()) << "never posted";
    // The address, the search's fill and submit, the link, two fills and
    // the button.
    ASSERT_TRUE(waitForLines(7)) << window().controlText(controls::kScriptBox);
    ASSERT_TRUE(test_support::clickWithPointer(*window().control(controls::kScriptBox)));
    ASSERT_TRUE(test_support::pressKey(QStringLiteral("F9")));
    ASSERT_TRUE(test_support::waitFor([&] { return !recorder_->recording(); }, 5000));
    const int passwordLine = lineHolding("|pass|");
    ASSERT_GT(passwordLine, 0) << window().controlText(controls::kScriptBox);

    // 保存, and no to keeping the password.
    ASSERT_TRUE(workDir().mkdir("dat"));
    {
        using test_support::ModalAnswers;
        ModalAnswers modal(
            {ModalAnswers::typeAndAccept("chain"), ModalAnswers::no(), ModalAnswers::ok()});
        MainWindowFixture::click(controls::kSaveButton);
        ASSERT_EQ(modal.seen().size(), 3u);
        EXPECT_TRUE(modal.seen()[1].text.contains(QStringLiteral("密码")));
    }
    for (const char* name : {"chain.ini", "chain.ini.json"}) {
        const QByteArray bytes = savedBytes(name);
        EXPECT_FALSE(bytes.isEmpty()) << name;
        EXPECT_EQ(bytes.indexOf("secret"), -1) << "the password is in " << name;
    }

    // The saved script alone, as another machine would play it: the search
    // and the user name from the companion, the password from the command
    // line.
    server().clearRequests();
    const auto run = test_support::runScriptPlayer(
        {QStringLiteral("--time-scale"), QStringLiteral("0"), QStringLiteral("--value"),
         QStringLiteral("%1=secret").arg(passwordLine),
         workDir().filePath(QStringLiteral("dat/chain.ini"))});
    ASSERT_TRUE(run.finished) << "scriptplayer did not end";
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(server().waitForRequest("/results.html?q=kittens").has_value())
        << run.out.toStdString();
    EXPECT_TRUE(server().waitForRequest("/settings.html").has_value()) << run.out.toStdString();
    const auto signIn = server().waitForRequest("/signin");
    ASSERT_TRUE(signIn.has_value()) << run.out.toStdString();
    EXPECT_EQ(signIn->method, "POST");
    EXPECT_EQ(signIn->body, "username=ada&password=secret");
}

}  // namespace
