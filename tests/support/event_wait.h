#pragma once

// Waiting in tests without sleeping. QTest::qWaitFor handles the pending
// events and then sleeps the thread for 10 ms at a time; on the GUI thread
// that holds back the embedded engine, whose messages are handled there.
// These waits block only inside an event loop, so every event (the engine's
// messages, a socket's data, a timer, a window-system event) is handled the
// moment it comes.
#include <functional>

class QWidget;

namespace test_support {

// The bound of a wait when the caller names none, as QTest::qWaitFor's.
inline constexpr int kDefaultWaitMs = 5000;

// Runs a nested event loop until `condition` holds or `timeoutMs` has passed;
// returns whether it holds. The condition is checked at once and then again
// every couple of milliseconds (a timer that wakes the loop, not a sleep;
// after a slow check, as long as it took), so conditions that no event
// announces, such as another process's output, are seen too. Objects deleted later (deleteLater) go
// on every check, as with QTest::qWaitFor.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = kDefaultWaitMs);

// Until the top-level window of `widget` is exposed on the screen.
bool waitForExposed(QWidget& widget, int timeoutMs = kDefaultWaitMs);

// Until the window manager has framed the top-level window of `widget`: its
// frame extents (_NET_FRAME_EXTENTS, set by the window manager when it puts
// a frame around the window) are on the window and not all zero. Waits for
// the X server's notice of that property, so it is seen the moment it is
// set. Read from the X server, not from QWidget::frameGeometry(), which
// keeps the frame Qt knew at the window's last move or resize. False without
// X or when not framed within `timeoutMs`.
bool waitForFrame(QWidget& widget, int timeoutMs = kDefaultWaitMs);

// Returns once the application has handled every event the X server had
// sent about `window` (a top-level window) by the time of the call: it sets
// a property of the window's own and waits for the server's notice of that
// change, which comes after all earlier events. A window manager's answer
// to a request that is already visible (a state it set, say) has then
// reached the window's geometry. False without X or when the notice does
// not come within `timeoutMs`.
bool handleWindowEventsSoFar(QWidget& window, int timeoutMs = kDefaultWaitMs);

}  // namespace test_support
