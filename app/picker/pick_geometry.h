#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "automation/automation_object.h"
#include "platform/window_system.h"

// Where a screen point lies in a page: the browser document window under it
// and the point in that page's own CSS pixels, and the way back from a box
// of the page to the screen.
namespace app {

// A box in a top document's CSS pixels, relative to the top-left corner of
// the view.
struct PageBox {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// A screen point in the page of the browser document window under it.
struct PagePoint {
    platform::WindowHandle window = 0;
    std::int32_t x = 0;  // the point in the page's CSS pixels
    std::int32_t y = 0;
    platform::ScreenRect rect;  // the window's, on the screen
    double scale = 1.0;         // window pixels per CSS pixel
};

// The window under the pointer, by the window system in use; 0 when none.
platform::WindowHandle windowUnderCursor();

// The window's class name, at most 255 bytes; empty for no window.
std::string windowClassName(platform::WindowHandle window);

// The document of a browser document window (class "Internet
// Explorer_Server"), asked for with platform::kDocumentRequestTimeout; empty
// for any other window, or when the window does not answer in time.
automation::AutomationObject browserDocumentOfWindow(platform::WindowHandle window);

// The window under `point` (into `window` when given) and the point in its
// page's CSS pixels; nothing when that window is not a browser document
// window. The offset in the window is divided by the view's zoom factor:
// the window system reports Qt's device-independent pixels, which are the
// page's pixels at zoom 1 whatever the screen's device pixel ratio.
std::optional<PagePoint> pagePointAt(platform::ScreenPoint point, platform::WindowHandle* window);

// A box of the page on the screen (global, device-independent pixels), for
// the window at `where`.
platform::ScreenRect onScreen(const PageBox& box, const PagePoint& where);

}  // namespace app
