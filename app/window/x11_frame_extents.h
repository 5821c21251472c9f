#pragma once

#include <QMargins>
#include <chrono>
#include <optional>

class QWidget;

namespace app {

// The frame the window manager will put around `window`, a top-level window
// not shown yet, asked for with _NET_REQUEST_FRAME_EXTENTS so that the
// window can take its final size before it is mapped. Resizing it after
// the window manager has framed it would make the embedded browser lay out,
// and composite its first frames, twice while it starts.
//
// Creates the window's native window. Waits at most `bound` for the answer;
// nothing when the program does not run on X11, no window manager runs or
// it does not offer the request, or it does not answer in time (a bound of
// zero asks nothing).
std::optional<QMargins> requestFrameExtents(QWidget& window, std::chrono::milliseconds bound);

}  // namespace app
