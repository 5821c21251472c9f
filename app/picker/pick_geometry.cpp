#include "app/picker/pick_geometry.h"

#include <cmath>
#include <limits>

namespace app {
namespace {

using platform::WindowHandle;
using platform::windowSystem;

// windowClassName reads into a buffer of 256 with a limit of 255 characters;
// the document lookup reads with a limit of 259.
constexpr std::size_t kClassNameLimit = 255;
constexpr std::size_t kDocumentClassNameLimit = 259;

std::string classNameUpTo(WindowHandle window, std::size_t limit) {
    if (window == 0) return {};
    std::string name = windowSystem().className(window).value_or(std::string());
    // The name ends at its first NUL, as a C string read into a buffer would.
    if (const auto nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
    if (name.size() > limit) name.resize(limit);
    return name;
}

// How many of the window's pixels make one CSS pixel of its page, as the
// window system tells; anything but a positive finite number counts as 1.
double pixelsPerCssPixel(WindowHandle window) {
    const double scale = windowSystem().documentScale(window);
    return scale > 0.0 && std::isfinite(scale) ? scale : 1.0;
}

// A difference of screen coordinates in the page's pixels, truncated toward
// zero to a 32-bit integer.
std::int32_t toPagePixels(int offset, double scale) {
    const double value = std::trunc(static_cast<double>(offset) / scale);
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value < low ? low : value > high ? high : value);
}

}  // namespace

WindowHandle windowUnderCursor() {
    return windowSystem().windowFromPoint(windowSystem().cursorPosition());
}

std::string windowClassName(WindowHandle window) { return classNameUpTo(window, kClassNameLimit); }

automation::AutomationObject browserDocumentOfWindow(WindowHandle window) {
    if (classNameUpTo(window, kDocumentClassNameLimit) != platform::kBrowserDocumentClass)
        return {};
    return windowSystem().requestDocument(window, platform::kDocumentRequestTimeout);
}

std::optional<PagePoint> pagePointAt(platform::ScreenPoint point, WindowHandle* window) {
    const WindowHandle target = windowSystem().windowFromPoint(point);
    if (window != nullptr) *window = target;
    if (windowClassName(target) != platform::kBrowserDocumentClass) return std::nullopt;
    // A window that went away meanwhile has no rectangle; its document
    // request fails and the fields end up empty.
    const platform::ScreenRect rect =
        windowSystem().windowRect(target).value_or(platform::ScreenRect{});
    const double scale = pixelsPerCssPixel(target);
    return PagePoint{target, toPagePixels(point.x - rect.left, scale),
                     toPagePixels(point.y - rect.top, scale), rect, scale};
}

platform::ScreenRect onScreen(const PageBox& box, const PagePoint& where) {
    const double scale = where.scale;
    const auto at = [scale](int origin, double offset) {
        return origin + int(std::floor(offset * scale));
    };
    const auto end = [scale](int origin, double offset) {
        return origin + int(std::ceil(offset * scale));
    };
    return {at(where.rect.left, box.left), at(where.rect.top, box.top),
            end(where.rect.left, box.left + box.width), end(where.rect.top, box.top + box.height)};
}

}  // namespace app
