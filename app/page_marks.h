#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "automation/automation_object.h"
#include "automation/remote_object.h"

// The picker's and the test button's work inside a page, each step one
// late-bound function run in the page (RemoteObject::runFunction), so that
// a pick costs one round trip whatever it reads, counts and draws.
//
// The flash is drawn by the page itself in an element of its own that no
// rule of the page can restyle and that takes no part in its layout (see
// resources/page_marks.js); the picker's outline is drawn by the window
// (PickOutline) from the box a pick returns.
namespace app::marks {

// How many elements of the page's top document each lookup finds with the
// code the picker made of an element (its id, else its name); -1 where the
// lookup does not apply (no code, or title and address for an element that
// is neither a link nor a button-like input).
struct CodeCounts {
    int byId = -1;       // getElementById: elements with that id
    int byName = -1;     // getElementsByName: elements with that name
    int byTitle = -1;    // links whose text, or buttons whose value, contain it
    int byAddress = -1;  // links whose href, or image buttons whose src, contain it
};

enum class Control { Other, Link, Button };

// An element's border box in its top document's CSS pixels, relative to the
// top-left corner of the view.
struct Box {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// The element under a point, as the page describes it.
struct ElementReading {
    bool found = false;  // false: nothing lies at the point
    std::string id;
    std::string name;
    std::string innerText;
    std::string outerHtml;
    std::string tag;  // lower case
    Control control = Control::Other;
    int frameDepth = 0;             // 0: the top document; n: inside n nested frames
    bool crossOriginFrame = false;  // the element is a frame whose document is not readable
    CodeCounts counts;
    std::optional<Box> box;  // where the element lies; nothing when not found
};

// Reads the element at (`x`, `y`) of `document` (its own CSS pixels),
// descending into same-origin frames. `dragging` says that a drag goes on
// and more picks follow: the page then keeps the texts its lookups compare
// until the drag ends (endDrag). A failure says why nothing came back: the
// page did not answer in time, the model runs no script, or the page's
// answer could not be used (Failure::BadReply).
automation::Result<ElementReading> pickAt(const automation::AutomationObject& document,
                                          std::int32_t x, std::int32_t y, bool dragging);

// pickAt without waiting: `done` gets the reading (or why there is none)
// from the event loop once the page answers, and never when it does not.
using PickAnswer = std::function<void(automation::Result<ElementReading>)>;
void pickLater(const automation::AutomationObject& document, std::int32_t x, std::int32_t y,
               bool dragging, PickAnswer done);

// Tells the page that the drag is over, without waiting for it: it lets go
// of what it kept for the picks.
void endDragLater(const automation::AutomationObject& document);

// Flashes an outline over `element` for about a second and a half; false
// when the page did not take it.
bool flash(const automation::AutomationObject& element);

// Notes the target of the next click in `document`...
bool watchClicks(const automation::AutomationObject& document);
// ... and flashes it, ending the watch; false when nothing was clicked.
bool flashClicked(const automation::AutomationObject& document);

// Whether an id looks made by a program rather than by a person: a run of
// five or more decimal digits, or of eight or more hexadecimal digits that
// holds both digits and letters. Such ids tend to change between loads.
bool looksGenerated(std::string_view id);

}  // namespace app::marks
