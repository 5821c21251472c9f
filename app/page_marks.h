#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "app/pick_geometry.h"
#include "automation/automation_object.h"
#include "automation/remote_object.h"

// The picker's and the test button's work inside a page, each step one
// function run in the page (RemoteObject::runFunction), so that a pick costs
// one round trip: resources/pick.js reads the element under a point,
// resources/flash.js flashes an element. Both read members through the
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
    std::string role;               // its role attribute
    int frameDepth = 0;             // 0: the top document; n: inside n nested frames
    bool crossOriginFrame = false;  // the element is a frame whose document is not readable
    std::optional<PageBox> box;     // where the element lies; nothing when not found
};

// Reads the element at (`x`, `y`) of `document` (its own CSS pixels),
// descending into same-origin frames. A failure says why nothing came back:
// the page did not answer in time, the model runs no script, or the page's
// answer could not be used (Failure::BadReply).
automation::Result<ElementReading> pickAt(const automation::AutomationObject& document,
                                          std::int32_t x, std::int32_t y);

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

// Whether an id looks made by a program rather than by a person: a run of
// five or more decimal digits, or of eight or more hexadecimal digits that
// holds both digits and letters. Such ids tend to change between loads.
bool looksGenerated(std::string_view id);

}  // namespace app::marks
