/*
 * An in-memory window system for tests. While one exists it is the platform's installed window
 * system; tests describe a window tree, class names and per-window documents, which the
 * enumeration and document-request calls then read back. Point, rectangle and cursor queries
 * always answer nothing.
 */
#include "tests/support/fake_window_system.h"

#include <algorithm>

namespace test_support {

// Installs itself and keeps the system it replaced, which the destructor puts back, so fakes whose
// lifetimes nest unwind in reverse order.
FakeWindowSystem::FakeWindowSystem() : previous_(platform::setWindowSystem(this)) {}

FakeWindowSystem::~FakeWindowSystem() { platform::setWindowSystem(previous_); }

void FakeWindowSystem::add(WindowHandle parent, WindowHandle window, std::string className) {
    // Children keep the order they were added in; a window added twice under one parent appears
    // twice.
    children_[parent].push_back(window);
    windows_[window].className = std::move(className);
}

void FakeWindowSystem::addUnnamed(WindowHandle parent, WindowHandle window) {
    children_[parent].push_back(window);
    windows_[window].className.reset();
}

void FakeWindowSystem::setDocument(WindowHandle window,
                                   const automation::AutomationObject& document) {
    windows_[window].document = document.duplicate();
}

FakeWindowSystem::WindowHandle FakeWindowSystem::firstChild(WindowHandle parent) {
    auto found = children_.find(parent);
    if (found == children_.end() || found->second.empty()) return 0;
    return found->second.front();
}

FakeWindowSystem::WindowHandle FakeWindowSystem::nextSibling(WindowHandle parent,
                                                             WindowHandle child) {
    auto found = children_.find(parent);
    if (found == children_.end()) return 0;
    const std::vector<WindowHandle>& list = found->second;
    auto at = std::find(list.begin(), list.end(), child);
    // Searches for the first occurrence of child; 0 when it is not under that parent or is the
    // last child.
    if (at == list.end() || std::next(at) == list.end()) return 0;
    return *std::next(at);
}

std::optional<std::string> FakeWindowSystem::className(WindowHandle window) {
    auto found = windows_.find(window);
    if (found == windows_.end()) return std::nullopt;
    // A window added through addUnnamed is known but has no class name, so it answers nullopt just
    // like an unknown window.
    return found->second.className;
}

FakeWindowSystem::WindowHandle FakeWindowSystem::windowFromPoint(platform::ScreenPoint /*point*/) {
    return 0;
}

std::optional<platform::ScreenRect> FakeWindowSystem::windowRect(WindowHandle /*window*/) {
    return std::nullopt;
}

platform::ScreenPoint FakeWindowSystem::cursorPosition() { return {}; }

automation::AutomationObject FakeWindowSystem::requestDocument(
    WindowHandle window, std::chrono::milliseconds /*timeout*/) {
    // Every request is recorded before the lookup, unknown windows included; the timeout is not
    // used.
    requests_.push_back(window);
    auto found = windows_.find(window);
    if (found == windows_.end()) return {};
    return found->second.document.duplicate();
}

}  // namespace test_support
