#pragma once

// The moment a start-up benchmark stops its clock, shared by the script
// maker's run and the bare view's run so that both wait for the same thing
// in the same way: the window exposed on the screen, `about:blank` loaded
// into the view, and the engine's answer to a first script. Every wait is a
// nested event loop ended by the signal or event it waits for; nothing
// sleeps, so the engine's messages are handled as soon as they come.
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace startup {

// The environment variable by which startup_bench tells its child the
// moment it started it, in nanoseconds of the steady clock (which all
// processes of the machine share).
inline constexpr const char* kOriginVariable = "STARTUP_BENCH_ORIGIN_NS";

inline std::int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The moments a start passes, in order, reported after READY.
inline std::vector<std::pair<const char*, std::int64_t>>& marks() {
    static std::vector<std::pair<const char*, std::int64_t>> list;
    return list;
}

inline void mark(const char* name) { marks().emplace_back(name, steadyNanoseconds()); }

// Records whether a widget's window has been exposed, from its expose
// events. The widget's native window is asked for anew each time: the
// toolkit may replace it while the window starts (when the embedded view
// first needs a surface of another kind), and the first one is then gone.
class ExposeWatch : public QObject {
public:
    explicit ExposeWatch(QWidget& widget) : widget_(widget) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    [[nodiscard]] bool exposed() const {
        const QWindow* window = widget_.windowHandle();
        return window != nullptr && window->isExposed();
    }
    std::function<void()> onExposed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched == widget_.windowHandle() && exposed() &&
            onExposed)
            onExposed();
        return false;
    }

private:
    QWidget& widget_;
};

// Runs `start(finish, context)`, then the event loop until `finish` is
// called; false when `timeoutMs` passed first. Connections made with
// `context` end with the wait; `finish` may still be called after it.
template <typename Start>
bool runUntilDone(Start start, int timeoutMs) {
    QEventLoop loop;
    const auto done = std::make_shared<bool>(false);
    const QPointer<QEventLoop> waiting(&loop);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    start(
        [done, waiting] {
            *done = true;
            if (waiting) waiting->quit();
        },
        &loop);
    if (!*done) loop.exec();
    return *done;
}

// Shows `window` and waits until `view` (inside it, or the window itself)
// is ready; 0 when it is, else the step that did not finish (2 to 4).
inline int showAndWaitUntilReady(QWidget& window, QWebEngineView& view) {
    constexpr int kBoundMs = 30000;
    window.show();
    mark("shown");
    if (!window.windowHandle()) return 2;
    ExposeWatch expose(window);
    // The load starts at once; the window's exposure is awaited after it
    // (it comes while the engine starts).
    const bool loaded = runUntilDone(
        [&](auto finish, QObject* context) {
            QObject::connect(&view, &QWebEngineView::loadFinished, context, finish);
            view.load(QUrl(QStringLiteral("about:blank")));
        },
        kBoundMs);
    if (!loaded) return 3;
    mark("loaded");
    const bool answered = runUntilDone(
        [&](auto finish, QObject*) {
            view.page()->runJavaScript(QStringLiteral("1 + 1"),
                                       [finish](const QVariant&) { finish(); });
        },
        kBoundMs);
    if (!answered) return 4;
    mark("answered");
    if (!expose.exposed() &&
        !runUntilDone([&](auto finish, QObject*) { expose.onExposed = finish; }, kBoundMs))
        return 2;
    mark("exposed");
    return 0;
}

// Resident memory of a process in KiB, from /proc; 0 when it is gone.
inline qint64 residentKiB(const QString& pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The process and all its descendants (the engine runs helper processes).
inline qint64 treeResidentKiB(const QString& pid) {
    qint64 total = residentKiB(pid);
    QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + "/children"));
        if (!children.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& child : children.readAll().split(' '))
            if (!child.trimmed().isEmpty())
                total += treeResidentKiB(QString::fromLatin1(child.trimmed()));
    }
    return total;
}

// Tells the parent that this process is ready, with its resident memory
// alone and with the engine's processes: "READY <KiB> <KiB>"; then, on a
// line of their own, the moments it passed in milliseconds from its start:
// "MARKS <name>=<ms> ...".
inline void reportReady() {
    const QString self = QString::number(QCoreApplication::applicationPid());
    std::printf("READY %lld %lld\n", residentKiB(self), treeResidentKiB(self));
    std::fflush(stdout);
    const char* origin = std::getenv(kOriginVariable);
    const std::int64_t start = origin ? std::atoll(origin) : 0;
    std::printf("MARKS");
    for (const auto& [name, at] : marks()) std::printf(" %s=%.1f", name, double(at - start) / 1e6);
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace startup
