// Stopping a launched browser ends every process it started and removes its
// profile, even when none of them can act on a request to end.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>

#include "cdp/cdp_session.h"
#include "cdp/chromium_launcher.h"
#include "tests/support/event_wait.h"
#include "tests/support/process_tree.h"

namespace {

TEST(LauncherStop, EndsAFrozenBrowserWithEveryHelperAndRemovesItsProfile) {
    cdp::ChromiumLauncher browser;
    const automation::Status started = browser.start();
    ASSERT_TRUE(started.ok()) << started.toString().toStdString();
    auto session = browser.newPage().valueOr(nullptr);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->navigate(QStringLiteral("data:text/html,<title>frozen</title>")).ok());

    QList<qint64> processes{browser.processId()};
    processes << test_support::descendantsOf(browser.processId());
    ASSERT_GT(processes.size(), 1) << "no helper process: no renderer for the page";
    const QSet<QString> profiles = test_support::profileFoldersOf(processes);
    ASSERT_EQ(profiles.size(), 1);

    // Frozen, none of them can close politely, nor notice that the browser
    // has gone and end by itself.
    for (const qint64 pid : processes) ::kill(pid_t(pid), SIGSTOP);
    session.reset();
    browser.stop();

    EXPECT_TRUE(test_support::waitFor([&] { return test_support::allEnded(processes); }, 10000))
        << "a helper of the stopped browser still runs";
    for (const QString& profile : profiles)
        EXPECT_FALSE(QDir(profile).exists()) << profile.toStdString();
    for (const qint64 pid : processes)
        if (test_support::processRuns(pid)) ::kill(pid_t(pid), SIGKILL);
}

}  // namespace
