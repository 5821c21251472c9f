/*
 * Performs one pick of the page element under a screen point, on the calling thread. It finds the
 * browser window and page point, gets that window's document (reusing an earlier one when the
 * window matches), reads the element there, and shows the reading on the main window. Options
 * bound the time, hand back the report and document, and suppress the lookups and proposal while
 * dragging. The result is NotABrowserWindow, Dropped when time runs out or the page does not
 * answer, and Picked otherwise.
 */
#include "tests/support/synchronous_pick.h"

#include "app/picker/page_marks.h"
#include "app/picker/pick_geometry.h"
#include "app/window/main_window.h"
#include "automation/nested_wait.h"

namespace test_support {

using automation::AutomationObject;
using automation::Failure;

PickOutcome pickElementAt(app::MainWindow& window, platform::ScreenPoint point,
                          const PickOptions& options) {
    const auto at = app::pagePointAt(point, options.window);
    if (!at) return PickOutcome::NotABrowserWindow;
    const platform::WindowHandle target = at->window;

    std::optional<automation::WaitBudget> budget;
    if (options.budget) budget.emplace(*options.budget);
    // Without a budget, time never runs out.
    const auto outOfTime = [&] { return budget && budget->expired(); };

    // An earlier document is reused only when it is not empty and belongs to the same window.
    const bool reuse = options.earlierDocument != nullptr && !options.earlierDocument->isEmpty() &&
                       options.earlierWindow == target;
    AutomationObject document =
        reuse ? options.earlierDocument->duplicate() : app::browserDocumentOfWindow(target);
    app::marks::ElementReading reading;
    if (document.isEmpty()) {
        if (outOfTime()) return PickOutcome::Dropped;
    } else {
        auto answer = app::marks::pickAt(document, at->x, at->y);
        // A reused document that has disconnected is fetched afresh, once, if time remains.
        if (reuse && automation::isFailure(answer) &&
            automation::failureIn(answer) == Failure::Disconnected && !outOfTime()) {
            document = app::browserDocumentOfWindow(target);
            if (document.isEmpty()) {
                if (outOfTime()) return PickOutcome::Dropped;
            } else {
                answer = app::marks::pickAt(document, at->x, at->y);
            }
        }
        // A window with no document is still Picked, with the reading left at its default.
        if (document.isEmpty()) {
            // The window has no document any more: the fields end up empty.
        } else if (auto* found = std::get_if<app::marks::ElementReading>(&answer)) {
            reading = std::move(*found);
        } else if (app::marks::pageDidNotAnswer(automation::failureIn(answer)) || outOfTime()) {
            // The document is handed back even when dropped, so the caller can reuse it on the
            // next pick.
            if (options.document != nullptr) *options.document = std::move(document);
            return PickOutcome::Dropped;
        } else {
            // Any other failure falls back to a plain reading at the same point.
            reading = app::marks::readPlainly(document, at->x, at->y);
            if (outOfTime()) return PickOutcome::Dropped;
        }
    }

    app::PickReport report = app::showReading(window, reading, at);
    // Lookups and the proposal follow only a found element and only when not dragging.
    if (!options.dragging && reading.found) {
        app::countLookups(document, report);
        app::showProposal(window, report);
    }
    if (options.report != nullptr) *options.report = std::move(report);
    if (options.document != nullptr) *options.document = std::move(document);
    return PickOutcome::Picked;
}

void pickElementUnderCursor(app::MainWindow& window) {
    (void)pickElementAt(window, platform::windowSystem().cursorPosition(), {});
}

}  // namespace test_support
