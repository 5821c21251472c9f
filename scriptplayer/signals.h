#pragma once

#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace scriptplayer {

// SIGINT and SIGTERM during a run. Left to their default, they end the
// player at once: a launched browser loses its parent and its profile folder
// stays in the temporary folder, and no report is written. While a guard
// lives, the signal is only noted (in the handler itself, which may do no
// more), and `onSignal` then runs from the event loop, where the player can
// stop its browsers and children and go on to write what it has.
class InterruptGuard {
public:
    explicit InterruptGuard(std::function<void(int signal)> onSignal);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // The first signal received while a guard lived; 0 when none.
    static int received();

private:
    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// "SIGINT", "SIGTERM".
QString signalName(int signal);

}  // namespace scriptplayer
