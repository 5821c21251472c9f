#pragma once

#include <optional>
#include <string>

#include "app/picker/code_proposal.h"
#include "app/picker/page_marks.h"
#include "app/picker/pick_geometry.h"
#include "automation/automation_object.h"
#include "page/lookup_rules.h"
#include "platform/window_system.h"

// The presenter of a pick: what the element under the cross-hair is, in the
// fields of "网页相关", the code field and its code kind, and the code
// field's tooltip, which says what each lookup of the library's rulebook
// finds with the code.
namespace app {

class FormService;

// How many elements each lookup finds with the picked code (lookup::count);
// -1 where the lookup does not apply (no code; title and address for an
// element that is neither a link nor a button) or was not counted.
struct LookupCounts {
    int byId = -1;       // code kind 0
    int byName = -1;     // code kind 1
    int byTitle = -1;    // code kind 3
    int byAddress = -1;  // code kind 4
};

enum class Counting {
    NotYet,       // during a drag: counted when the button goes up
    Counted,      // the counts are the page's
    NotAnswered,  // the page did not answer the counts in time
};

// What one pick found and wrote, beyond the fields themselves.
struct PickReport {
    std::string code;   // the id, else the name; empty when the element has neither
    int codeKind = -1;  // the ElementCodeKind set into 编辑框9; -1 when no code was set
    page::lookup::Operation operation = page::lookup::Operation::FindElement;
    LookupCounts counts;
    Counting counting = Counting::NotYet;
    bool generatedId = false;  // the id looks made by a program (marks::looksGenerated)
    int frameDepth = 0;
    bool crossOriginFrame = false;
    // Where the element lies on the screen (global, device-independent
    // pixels); nothing when no element was found.
    std::optional<platform::ScreenRect> box;
    // What the pick read, and where in the page (its CSS pixels), for the
    // proposal made once the button is up.
    marks::ElementReading reading;
    std::optional<std::pair<std::int32_t, std::int32_t>> pagePoint;
    // The operation, code and code kind proposed for the element, with every
    // code that finds it; nothing before the button is up.
    std::optional<CodeProposal> proposal;
};

// Writes a reading into the fields, in the order the picker always wrote
// them: 编辑框3 (name), 编辑框4 (id), 编辑框2 (id, else name), 编辑框9 (the
// code kind that looks the code up: by id for an id, by name for a name;
// untouched when there is no code), 编辑框5 (inner text), 编辑框6 (outer
// HTML); sets the code field's tooltip (empty when nothing was found) and
// tells the same in the report. `where` places the element's box on the
// screen.
PickReport showReading(FormService& window, const marks::ElementReading& reading,
                       const std::optional<PagePoint>& where);

// Counts, in the page's top `document`, what each lookup of the rulebook
// finds with the report's code, as the test button and the player would
// look it up there, and proposes the code that finds the picked element
// (proposeCode). Waits for the page like any late-bound call: callers that
// must not hold the window long bound it with an automation::WaitBudget.
void countLookups(const automation::AutomationObject& document, PickReport& report);

// Puts the report's proposal into the operation row: the operation kind
// (组合框1), the code (编辑框2) and the code kind (编辑框9); what the
// proposal leaves open stays as it is. Then sets the tooltip.
void showProposal(FormService& window, const PickReport& report);

// Sets the code field's tooltip to codeToolTip(report).
void showToolTip(FormService& window, const PickReport& report);

// The code field's tooltip after a pick: the codes that find the element,
// best first, with how many elements answer to each and the chosen one
// marked (or why none can, and the script offered instead); the lookup rule
// of code kinds 0 and 1, what each lookup finds with the picked id or name,
// and warnings about generated ids, frames and codes that are not unique.
std::string codeToolTip(const PickReport& report);

}  // namespace app
