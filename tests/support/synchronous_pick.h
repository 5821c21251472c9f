#pragma once

// The picker's pick made at once, waiting for the page: for tests and
// benchmarks that want one pick's outcome where the window's picker
// (app::ElementPicker) sends its picks and goes on.
#include <chrono>
#include <optional>

#include "app/picker/pick_presenter.h"
#include "automation/automation_object.h"
#include "platform/window_system.h"

namespace app {
class MainWindow;
}

namespace test_support {

// How one pick ended.
enum class PickOutcome {
    NotABrowserWindow,  // nothing changed
    Picked,             // the fields show the element (or are empty: no document, no element)
    Dropped,            // the page did not answer in time; nothing changed
};

struct PickOptions {
    // A drag goes on: the lookups are not counted, as the picker counts them
    // only when the button goes up.
    bool dragging = false;
    // A bound for the whole pick's waits; none: each call's own bound.
    std::optional<std::chrono::milliseconds> budget;
    // A document of the window, from an earlier pick of the same drag, to
    // pick from without asking the window again; a document that died
    // meanwhile (the page navigated) is replaced by the window's current one.
    const automation::AutomationObject* earlierDocument = nullptr;
    platform::WindowHandle earlierWindow = 0;
    // Outputs, when given: the window and the document picked (the document
    // also after a drop, as the page may still run the pick later) and what
    // the pick found.
    platform::WindowHandle* window = nullptr;
    automation::AutomationObject* document = nullptr;
    app::PickReport* report = nullptr;
};

// One pick at a screen point: when the window there is a browser document
// window, the fields and the code field's tooltip show the element under
// the point as the picker shows them (app::showReading), with the lookups
// counted unless a drag goes on. Any other window changes nothing. No
// document or no element leaves the fields empty. Draws no outline.
PickOutcome pickElementAt(app::MainWindow& window, platform::ScreenPoint point,
                          const PickOptions& options);

// pickElementAt at the pointer's position, with each call's own bound.
void pickElementUnderCursor(app::MainWindow& window);

}  // namespace test_support
