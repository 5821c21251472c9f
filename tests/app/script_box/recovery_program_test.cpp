// The real program (app/scriptmaker) loses no script to Esc: lines typed
// into its script box and left unsaved are offered back at its next start,
// and a save afterwards writes exactly those bytes. Driven with xdotool as a
// user drives it, with a data folder of its own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>

#include "tests/support/event_wait.h"
#include "tests/support/x_input.h"

namespace {

using test_support::activeWindowOf;
using test_support::xdotool;

std::optional<QByteArray> fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

class RunningProgram {
public:
    explicit RunningProgram(const QString& dataHome) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        process_.setProcessEnvironment(environment);
        process_.setProgram(QCoreApplication::applicationDirPath() +
                            QStringLiteral("/../app/scriptmaker"));
        process_.start();
    }
    ~RunningProgram() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(10000);
    }

    QProcess& process() { return process_; }

    // Whether a visible window named `name` of the program is there.
    bool shows(const QString& name) {
        return xdotool({"search", "--all", "--onlyvisible", "--pid",
                        QString::number(process_.processId()), "--name", name});
    }

    // Presses Return in the window `name` until it has gone. While the
    // program starts, the window manager may hand the focus to the main
    // window between an activation and the key, which then goes nowhere
    // (the main window is blocked); the key is pressed only while the
    // window has the focus, so it never reaches the script box.
    bool pressReturnIn(const QString& name) {
        // Done only once a Return went to the box and the box is gone: a box
        // that the window manager is still mapping can look absent for a
        // moment before it is shown.
        bool pressed = false;
        return test_support::waitFor(
            [&] {
                if (pressed && !shows(name)) return true;
                if (activeWindowOf(process_.processId(), name, 2000).isEmpty()) return false;
                if (!xdotool({"key", "Return"})) return false;
                pressed = true;
                return test_support::waitFor([&] { return !shows(name); }, 2000);
            },
            30000);
    }

    // The program's window named `name`, raised and focused; empty when
    // none came.
    QString activeWindow(const QString& name) { return activeWindowOf(process_.processId(), name); }

private:
    QProcess process_;
};

TEST(RecoveryProgram, EscThenNextStartOffersTheLinesAndASaveWritesThem) {
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    const QString kept = dataHome.filePath("scriptmaker/unsaved/script-box-0.txt");
    const QByteArray typed = "http://127.0.0.1/recovered\r\nsecond line\r\n";
    const QString name =
        QStringLiteral("recovered-by-test-%1").arg(QCoreApplication::applicationPid());
    const QString saved =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../app/dat/%1.ini").arg(name);
    QFile::remove(saved);

    {
        RunningProgram first(dataHome.path());
        QString window = first.activeWindow(QStringLiteral("脚本制作"));
        ASSERT_FALSE(window.isEmpty());
        // The script box at (16, 33, 672, 55) in the window's client area.
        ASSERT_TRUE(test_support::xdotoolOnWindow(first.process().processId(),
                                                  QStringLiteral("脚本制作"), window,
                                                  {"mousemove", "300", "60", "click", "1"}));
        ASSERT_TRUE(xdotool({"type", "--delay", "5", "http://127.0.0.1/recovered"}));
        ASSERT_TRUE(xdotool({"key", "Return"}));
        ASSERT_TRUE(xdotool({"type", "--delay", "5", "second line"}));
        ASSERT_TRUE(xdotool({"key", "Return"}));
        ASSERT_TRUE(test_support::waitFor([&] { return fileBytes(kept) == typed; }, 20000))
            << fileBytes(kept).value_or("(no file)").toStdString();
        ASSERT_TRUE(xdotool({"key", "Escape"}));
        ASSERT_TRUE(first.process().waitForFinished(20000)) << "Esc closes the program";
        EXPECT_EQ(first.process().exitCode(), 0);
    }
    EXPECT_EQ(fileBytes(kept), typed);

    RunningProgram second(dataHome.path());
    ASSERT_TRUE(
        test_support::waitFor([&] { return second.shows(QStringLiteral("信息：")); }, 30000))
        << "no offer at start";
    ASSERT_TRUE(second.pressReturnIn(QStringLiteral("信息：")));  // "是", the default
    // A click while the offer is still closing can go to it rather than to
    // the window: wait until it is gone.
    ASSERT_TRUE(
        test_support::waitFor([&] { return !second.shows(QStringLiteral("信息：")); }, 20000));
    QString window = second.activeWindow(QStringLiteral("脚本制作"));
    ASSERT_FALSE(window.isEmpty());
    // "保存" at (624, 229, 56, 24); the name typed into its dialog.
    ASSERT_TRUE(test_support::xdotoolOnWindow(second.process().processId(),
                                              QStringLiteral("脚本制作"), window,
                                              {"mousemove", "652", "241", "click", "1"}));
    ASSERT_FALSE(second.activeWindow(QStringLiteral("请输入：")).isEmpty());
    ASSERT_TRUE(xdotool({"type", "--delay", "5", name}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(test_support::waitFor([&] { return fileBytes(saved).has_value(); }, 20000));
    EXPECT_EQ(fileBytes(saved), typed);
    // Saved: nothing is left to recover.
    EXPECT_TRUE(test_support::waitFor([&] { return !QFile::exists(kept); }, 20000));
    QFile::remove(saved);
}

}  // namespace
