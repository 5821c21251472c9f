/*
 * Connects to the endpoint in options.connect and opens a page there, trying again while a pool is
 * busy. Each try calls cdp::PageSession::connect with what is left of the overall
 * --connect-timeout. After a refusal worth another try, the loop waits a backoff pause that keeps
 * the Qt event loop running and can be interrupted. The outcome comes back as one EndpointPage:
 * the session or the failure, whether it was handed back as busy, the number of tries and the time
 * waited.
 */
#include "scriptplayer/endpoint_connection.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "cdp/endpoint.h"
#include "cdp/page_session.h"
#include "scriptplayer/backoff.h"

namespace scriptplayer {

namespace {

// Only these five HTTP statuses of a refused connection lead to another try.
bool worthTryingAgain(const automation::Status& failure) {
    switch (cdp::refusedHttpStatus(failure)) {
        case 408:  // the queue gave up on us
        case 429:  // the queue is full
        case 502:
        case 503:
        case 504:  // no browser behind the endpoint now
            return true;
        default:
            // Nothing listens, or a refusal that the same request meets
            // again: told at once.
            return false;
    }
}

// Waits `ms` with the event loop running (no other wait is in progress
// here); false when interrupted.
bool pauseFor(int ms, const std::function<bool()>& interrupted) {
    // One timer ends the wait after ms and the other polls interrupted every 50 ms, so an
    // interruption cuts the pause short within about 50 ms.
    QEventLoop loop;
    QTimer done;
    done.setSingleShot(true);
    QObject::connect(&done, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (interrupted()) loop.quit();
    });
    done.start(ms);
    check.start(50);
    loop.exec();
    // Interruption is checked again after the loop, so a pause that ran its full length still
    // returns false when interrupted has turned true by then.
    return !interrupted();
}

}  // namespace

EndpointPage openEndpointPage(const Options& options, Console& console,
                              const std::function<bool()>& interrupted) {
    EndpointPage page;
    page.endpoint = cdp::maskedAddress(QUrl(options.connect));
    // Seconds are turned into milliseconds and clamped to the int range, so the conversion cannot
    // overflow.
    const int boundMs = int(std::min(options.connectTimeoutSeconds * 1000.0, 2147483647.0));
    const QDeadlineTimer deadline(boundMs);
    QElapsedTimer clock;
    clock.start();
    int pauseMs = kFirstPauseMs;
    for (;;) {
        ++page.attempts;
        console.progress(QStringLiteral("connecting to %1").arg(page.endpoint));
        // Each try gets the time left, with a 1 ms floor so that an expired deadline still gives a
        // positive bound. A hand-back child caps it at kHandBackAfterMs: with 300 s left, the try
        // gets 30000 ms.
        qint64 boundOfAttempt = std::max<qint64>(1, deadline.remainingTime());
        if (options.handBackWhenBusy)
            boundOfAttempt = std::min<qint64>(boundOfAttempt, kHandBackAfterMs);
        auto connected =
            cdp::PageSession::connect(options.connect, int(boundOfAttempt), options.headers);
        page.waitSeconds = clock.nsecsElapsed() / 1e9;
        if (connected.ok()) {
            page.session = std::move(connected.value());
            break;
        }
        page.failure = connected.status();
        // Hands back only while the deadline still runs. A timeout that used up the whole
        // --connect-timeout falls through to the failure below instead.
        if (options.handBackWhenBusy && !deadline.hasExpired() &&
            (page.failure.is(automation::Failure::TimedOut) ||
             cdp::refusedHttpStatus(page.failure) == 429)) {
            page.busy = true;
            break;
        }
        // A timed-out try already had all the time that was left, so no further try could fit. The
        // new message keeps the cause.
        if (page.failure.is(automation::Failure::TimedOut) || deadline.hasExpired()) {
            page.failure =
                automation::Status(automation::Failure::TimedOut,
                                   QStringLiteral("no browser within --connect-timeout %1 s (%2)")
                                       .arg(options.connectTimeoutSeconds)
                                       .arg(page.failure.message()));
            break;
        }
        if (!worthTryingAgain(page.failure) || interrupted()) break;
        // The pause never runs past the deadline: a 500 ms backoff with 200 ms left pauses 200 ms,
        // and the next try gets only the 1 ms floor.
        const int ms = int(std::min<qint64>(pauseMs, deadline.remainingTime()));
        console.progress(QStringLiteral("%1: %2; trying again in %3 s")
                             .arg(page.endpoint, page.failure.message())
                             .arg(ms / 1000.0));
        if (!pauseFor(ms, interrupted)) break;
        // The pauses go 500, 1000, 2000, 4000, 8000 ms, and stay at 8000 from then on.
        pauseMs = nextPauseMs(pauseMs);
    }
    console.clearProgress();
    // Measured again so that a pause cut short by an interruption is counted, which the measure
    // taken after each try misses.
    page.waitSeconds = clock.nsecsElapsed() / 1e9;
    return page;
}

}  // namespace scriptplayer
