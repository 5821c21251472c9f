#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "app/picker/pick_geometry.h"
#include "automation/automation_object.h"
#include "automation/remote_object.h"

// The picker's and the test button's work inside a page, each step one
// function run in the page (RemoteObject::runFunction), so that a pick costs
// one round trip: pick.js reads the element under a point,
// flash.js flashes an element. Both read members through the
// library's binder, never a member lookup of their own; what a code finds,
// and how many elements answer to it, is the lookup rulebook's
// (page/lookup_rules.h), not theirs.
//
// The flash is drawn by the page itself in an element of its own that no
// rule of the page can restyle and that takes no part in its layout; the
// picker's outline is drawn by the window (PickOutline) from the box a pick
// returns.
namespace app::marks {

// The element under a point, as the page describes it.
struct ElementReading {
    bool found = false;  // false: nothing lies at the point
    std::string id;
    std::string name;
    std::string innerText;
    std::string outerHtml;
    std::string tag;                // lower case
    std::string type;               // its "type" member, as the page reports it
    std::string value;              // its "value" member (a field's text)
    std::string role;               // its role attribute
    bool editable = false;          // the element's content is editable
    std::string path;               // a script expression that reaches it (elementPath)
    int frameDepth = 0;             // 0: the top document; n: inside n nested frames
    bool crossOriginFrame = false;  // the element is a frame whose document is not readable
    std::optional<PageBox> box;     // where the element lies; nothing when not found
};

// A script of the app's resources (":/app/picker/pick.js", ...), with the shared
// functions that it asks for ("/* frame_origin.js */", "/* element_path.js */")
// put in their places. The resources hold no code of the page's or the user's.
std::string scriptSource(const char* resource);

// Reads the element at (`x`, `y`) of `document` (its own CSS pixels),
// descending into same-origin frames. A failure says why nothing came back:
// the page did not answer in time, the model runs no script, or the page's
// answer could not be used (Failure::BadReply).
automation::Result<ElementReading> pickAt(const automation::AutomationObject& document,
                                          std::int32_t x, std::int32_t y);

// The element that pickAt reads at the point (the same descent into frames,
// the same step up to an enclosing link or button), as an object of the
// document's model; empty when nothing lies there or the page did not
// answer.
automation::AutomationObject elementAt(const automation::AutomationObject& document, std::int32_t x,
                                       std::int32_t y);

// pickAt without waiting: `done` gets the reading (or why there is none)
// from the event loop once the page answers, and never when it does not.
using PickAnswer = std::function<void(automation::Result<ElementReading>)>;
void pickLater(const automation::AutomationObject& document, std::int32_t x, std::int32_t y,
               PickAnswer done);

// Whether a failed pick means that the page did not answer (in time, or at
// all any more), rather than that it cannot run the one-call read.
bool pageDidNotAnswer(automation::Failure failure);

// The element at the point read with one late-bound call per text, for
// models that run no script and pages that broke the one-call read. No box,
// no frames.
ElementReading readPlainly(const automation::AutomationObject& document, std::int32_t x,
                           std::int32_t y);

// Flashes an outline over `element` for about a second and a half; false
// when the page did not take it.
bool flash(const automation::AutomationObject& element);

// Notes the target of the next click in `document`...
bool watchClicks(const automation::AutomationObject& document);
// ... and flashes it, ending the watch; false when nothing was clicked.
bool flashClicked(const automation::AutomationObject& document);

// Whether an id looks made by a program (page::lookup::looksGenerated, the
// rulebook's own judgement, which also ranks such ids low).
bool looksGenerated(std::string_view id);

}  // namespace app::marks
