/*
 * Drives real X input for tests by running the xdotool program in a child process and judging each
 * run by its exit status. xdotool is the one runner every other call goes through. activeWindowOf
 * repeats a search, an activation and a focus check until all three agree, and xdotoolOnWindow
 * uses it to look the window up again after a failed run. clickAt scales Qt's coordinates to
 * device pixels, and clickWithPointer first makes the widget's top-level window active, then
 * clicks, then waits for the focus.
 */
#include "tests/support/x_input.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QWidget>

#include "tests/support/event_wait.h"

namespace test_support {

bool xdotool(const QStringList& arguments, QByteArray* output) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // A run that has not finished within 20 s is killed and waited for, and counts as a failure;
    // no output is read in that case.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output != nullptr) *output = process.readAllStandardOutput();
    // The output is stored before the status is checked, so it is kept even when xdotool crashed
    // or exited with a nonzero code; both of those give false.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString activeWindowOf(qint64 pid, const QString& name, int timeoutMs) {
    QString window;
    const bool found = waitFor(
        [&] {
            QByteArray ids;
            // --all: every condition must hold (xdotool's default is any).
            if (!xdotool({QStringLiteral("search"), QStringLiteral("--all"),
                          QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                          QString::number(pid), QStringLiteral("--name"), name},
                         &ids))
                return false;
            // When several windows match, only the first id printed is used; the others are never
            // tried on this pass.
            window = QString::fromLatin1(ids).split(QLatin1Char('\n')).first().trimmed();
            if (window.isEmpty() ||
                !xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}))
                return false;
            // Active is not yet focused: keys typed now would go elsewhere.
            QByteArray focused;
            // Each of the three steps that fails makes waitFor call the lambda again, so a window
            // that appears or takes the focus late is still found within the bound.
            return xdotool({QStringLiteral("getwindowfocus")}, &focused) &&
                   QString::fromLatin1(focused).trimmed() == window;
        },
        timeoutMs);
    // On a timeout the id from the last try is dropped, so a caller sees either a focused window
    // or an empty string.
    return found ? window : QString();
}

bool xdotoolOnWindow(qint64 pid, const QString& name, QString& window, const QStringList& command) {
    const auto run = [&] {
        QStringList arguments = command;
        // Both inserts go at index 1, so "--window" ends up before the id: {"mousemove", "10",
        // "20"} becomes {"mousemove", "--window", id, "10", "20"}.
        arguments.insert(1, window);
        arguments.insert(1, QStringLiteral("--window"));
        return xdotool(arguments);
    };
    if (run()) return true;
    // The lookup here is bounded at 10 s, not activeWindowOf's default of 30 s.
    const QString found = activeWindowOf(pid, name, 10000);
    if (found.isEmpty()) return false;
    window = found;
    return run();
}

bool clickAt(QPoint globalPoint) {
    // Qt's points are device-independent; the X server counts device pixels.
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    return xdotool({QStringLiteral("mousemove"), QString::number(qRound(globalPoint.x() * ratio)),
                    QString::number(qRound(globalPoint.y() * ratio)), QStringLiteral("click"),
                    QStringLiteral("1")});
}

bool clickWithPointer(QWidget& widget) {
    QWidget* window = widget.window();
    window->raise();
    window->activateWindow();
    // Clicking before the window is active could send the click to another window.
    if (!waitFor([&] { return window->isActiveWindow(); })) return false;
    if (!clickAt(widget.mapToGlobal(widget.rect().center()))) return false;
    // Only a widget that takes the focus on a click is waited on; for any other widget a sent
    // click is enough.
    if (widget.focusPolicy() & Qt::ClickFocus) return waitFor([&] { return widget.hasFocus(); });
    return true;
}

bool typeKeys(const QString& text) {
    // xdotool waits 5 ms between keystrokes.
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});
}

bool pressKey(const QString& key) { return xdotool({QStringLiteral("key"), key}); }

}  // namespace test_support
