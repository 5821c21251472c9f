#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "automation/automation_object.h"

// The lookup rulebook: for an operation and the code-kind number that a
// script line stores, which lookup runs, over which candidates, with which
// fallback. The page operations (findElement, setValue, getValue, clickLink,
// clickButton), the test button, the player and the picker all find and
// count through it, so none of them can disagree with another about what a
// code finds.
namespace page {

// How frames, forms and select boxes read a code kind.
enum class CollectionCodeKind : std::int32_t { ByName = 0, ById = 1, ByIndex = 2 };

// How fields, links and buttons read a code kind. The element lookup
// (findElement, and so setValue, getValue and the kinds ById and ByName of
// the clicks) reads ByName as "by name" and every other number as "by id".
enum class ElementCodeKind : std::int32_t {
    ById = 0,
    ByName = 1,
    ByIndex = 2,
    ByTitle = 3,
    ByAddress = 4
};

namespace lookup {

// What the operation does with what it finds.
enum class Operation {
    FindElement,  // findElement, setValue, getValue: any element
    ClickLink,
    ClickButton,
};

enum class Lookup {
    None,        // the number selects nothing: nothing is found
    ById,        // the first element whose id is the code, else the first whose name is
    ByName,      // the first element whose name or id is the code, in document order
    ByPosition,  // the code read as a position among the candidates, from 1
    ByText,      // the first candidate whose text holds the code (or equals it, exact)
    ByAddress,   // the first candidate whose address holds the code (or equals it)
};

// The lookup in words for logs and messages: "by id", "by name", ...,
// "nothing".
const char* lookupName(Lookup lookup);

// Candidates of the walks by position, text and address.
struct Candidates {
    std::string_view tag;                         // the collection of this tag ("a", "input")
    std::span<const std::string_view> gateTypes;  // only these types count; empty: all
    std::string_view property;                    // the text compared; empty for a position
};

// Where a walk by text or address goes on when no candidate matches.
struct Fallback {
    std::string_view selector;  // the elements tried, in document order
    std::string_view property;  // the text compared
};

struct Rule {
    Lookup lookup = Lookup::None;
    Candidates candidates;
    std::optional<Fallback> fallback;
};

// The rule for `operation` with the code kind `codeKind` (any number).
Rule ruleFor(Operation operation, std::int32_t codeKind);

// What kind of control an element is for the operations: a link (<a>), a
// button (a button-like input, a <button>, an element with role="button"
// that is not an input), else a field or any other element. Texts as the
// page reports them; letter case does not matter.
Operation operationFor(std::string_view tag, std::string_view type, std::string_view role);

// The first element that `operation` finds in `document` with the code; an
// empty holder when none. `exact` matters for texts and addresses only.
automation::AutomationObject find(const automation::AutomationObject& document, Operation operation,
                                  std::string_view code, std::int32_t codeKind, bool exact = false);

// How many elements answer to the code under the rule, of which find()
// takes the first: for a lookup by id the elements with that id (or, when
// there are none, with that name), by name those whose name or id is the
// code, by position 1 or 0, by text or address the candidates that match
// (the fallback's when no candidate matches). Nothing when the document did
// not answer (in time) or the number selects no lookup.
std::optional<int> count(const automation::AutomationObject& document, Operation operation,
                         std::string_view code, std::int32_t codeKind, bool exact = false);

// Whether an id looks made by a program rather than by a person: a run of
// five or more decimal digits, or of eight or more hexadecimal digits that
// holds both digits and letters. Such ids tend to change between loads, so
// a code made of one is the last resort before a position.
bool looksGenerated(std::string_view id);

// A code that finds an element: the text and the code kind of a script line,
// and how many elements answer to it (count()), of which the operation takes
// the first.
struct RankedCode {
    std::string code;
    std::int32_t codeKind = 0;
    int count = 0;
};

// The codes with which `operation` finds `element` of `document` first, best
// first: its id unless it looks generated, its name, its text, its address,
// a generated-looking id, its position. Each code is kept only when find()
// with it gives this very element (so a code that another element answers to
// first is left out); the fields (FindElement) have only an id and a name.
// Empty when no code reaches the element: it lies in another document (a
// frame), or it has nothing that a lookup of the operation reads.
std::vector<RankedCode> rankCodes(const automation::AutomationObject& document,
                                  const automation::AutomationObject& element, Operation operation);

}  // namespace lookup
}  // namespace page
