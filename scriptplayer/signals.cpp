/*
 * A handler for SIGINT and SIGTERM notes the first signal in an atomic and writes each signal's
 * number as one byte into a non-blocking pipe. A QSocketNotifier on the pipe's read end drains it
 * in the event loop and passes each number to the guard's callback. The pipe is made once per
 * process and shared by every guard. The destructor sets both signals back to their default but
 * keeps the pipe and the noted signal.
 */
#include "scriptplayer/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>

namespace scriptplayer {

namespace {

// The handler writes the signal's number into this pipe; the notifier reads
// it in the event loop.
int wakePipe[2] = {-1, -1};
std::atomic<int> firstSignal{0};

extern "C" void noteSignal(int signal) {
    int expected = 0;
    // The exchange succeeds only while the value is still 0, so SIGINT then SIGTERM leaves
    // SIGINT's number.
    firstSignal.compare_exchange_strong(expected, signal);
    const unsigned char number = static_cast<unsigned char>(signal);
    // The pipe is non-blocking, so a full pipe drops the byte instead of stalling the handler.
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &number, 1);
}

void setHandler(int signal, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

InterruptGuard::InterruptGuard(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    // If the pipe cannot be made, no notifier or handler is installed and both signals keep their
    // default.
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(wakePipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        unsigned char number = 0;
        // The read end is non-blocking, so the loop stops once the pipe is empty, handling several
        // queued signals in one activation.
        while (::read(wakePipe[0], &number, 1) == 1)
            if (onSignal_) onSignal_(number);
    });
    setHandler(SIGINT, noteSignal);
    setHandler(SIGTERM, noteSignal);
}

InterruptGuard::~InterruptGuard() {
    setHandler(SIGINT, SIG_DFL);
    setHandler(SIGTERM, SIG_DFL);
}

int InterruptGuard::received() { return firstSignal.load(); }

QString signalName(int signal) {
    switch (signal) {
        case SIGINT:
            return QStringLiteral("SIGINT");
        case SIGTERM:
            return QStringLiteral("SIGTERM");
        default:
            return QStringLiteral("signal %1").arg(signal);
    }
}

}  // namespace scriptplayer
