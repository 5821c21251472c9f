#include "tests/support/event_wait.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "app/window/x11_window_hints.h"

namespace test_support {

namespace {

// How often a waiting loop wakes up to check its condition again: every
// couple of milliseconds, or after as long as the last check took.
constexpr int kRecheckMs = 2;
constexpr int kMaxRecheckMs = 50;

// Watches the X events the application handles for one property change of
// one window.
class PropertyNoticeFilter : public QAbstractNativeEventFilter {
public:
    PropertyNoticeFilter(xcb_window_t window, xcb_atom_t atom) : window_(window), atom_(atom) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* notice = static_cast<const xcb_property_notify_event_t*>(message);
        if (notice->window == window_ && notice->atom == atom_) seen = true;
        return false;
    }

    bool seen = false;

private:
    xcb_window_t window_;
    xcb_atom_t atom_;
};

}  // namespace

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (condition()) return true;
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    bool held = false;
    QTimer recheck;
    recheck.setSingleShot(true);
    recheck.setInterval(kRecheckMs);
    QObject::connect(&recheck, &QTimer::timeout, &loop, [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QElapsedTimer checking;
        checking.start();
        held = condition();
        if (held || deadline.hasExpired()) {
            loop.quit();
            return;
        }
        // A costly check (one that starts a process, say) is not run back
        // to back: the loop gets at least as long as the check took.
        recheck.start(int(std::clamp<qint64>(checking.elapsed(), kRecheckMs, kMaxRecheckMs)));
    });
    recheck.start();
    loop.exec();
    return held;
}

bool waitForExposed(QWidget& widget, int timeoutMs) {
    return waitFor(
        [&] {
            const QWindow* window = widget.window()->windowHandle();
            return window != nullptr && window->isExposed();
        },
        timeoutMs);
}

bool waitForFrame(QWidget& widget, int timeoutMs) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    const auto native = static_cast<xcb_window_t>(widget.window()->winId());
    const xcb_atom_t atom = app::internAtom(connection, "_NET_FRAME_EXTENTS");
    if (atom == XCB_ATOM_NONE) return false;
    const auto framed = [&] {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection, 0, native, atom, XCB_ATOM_CARDINAL, 0, 4);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
        if (!reply) return false;
        bool any = false;
        if (reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
            const auto* extents = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            any = std::any_of(extents, extents + 4, [](std::uint32_t e) { return e != 0; });
        }
        std::free(reply);
        return any;
    };

    // Watching before the first look, so that no change falls in between.
    PropertyNoticeFilter filter(native, atom);
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    bool held = framed();
    if (!held) {
        held = waitFor(
            [&] {
                if (!filter.seen) return false;
                filter.seen = false;
                return framed();
            },
            timeoutMs);
    }
    QCoreApplication::instance()->removeNativeEventFilter(&filter);
    return held;
}

bool handleWindowEventsSoFar(QWidget& window, int timeoutMs) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window.isWindow()) return false;
    const auto native = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t atom = app::internAtom(connection, "_SCRIPTMAKER_TEST_MARK");
    if (atom == XCB_ATOM_NONE) return false;

    PropertyNoticeFilter filter(native, atom);
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    static std::uint32_t mark = 0;
    ++mark;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, native, atom, XCB_ATOM_CARDINAL, 32, 1,
                        &mark);
    xcb_flush(connection);
    const bool seen = waitFor([&] { return filter.seen; }, timeoutMs);
    QCoreApplication::instance()->removeNativeEventFilter(&filter);
    // The events before the notice may have queued geometry changes that
    // reach the widgets in the next round of the loop.
    QCoreApplication::processEvents();
    return seen;
}

}  // namespace test_support
