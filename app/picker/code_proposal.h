#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/picker/page_marks.h"
#include "automation/automation_object.h"
#include "page/lookup_rules.h"

// What the operation row should say for a picked (or recorded) element: the
// operation the element calls for, and the best code that the library's
// lookup rulebook proves to find exactly that element through it
// (page::lookup::rankCodes); where no code of the five kinds reaches the
// element, a 执行脚本 line that does it through the document, if a script
// can.
namespace app {

enum class ElementRole {
    TextField,  // a single-line input: 填表标题
    TextArea,   // a multi-line field: 填表文本
    Editable,   // an element whose content is editable: 填表文本
    Select,     // a select box: a script that chooses
    Check,      // a check box or a radio button: a script that checks
    Link,       // 点击链接
    Button,     // 点击按钮
    Other,      // nothing to do with it: the row's kind stays
};

// The role of an element from what a pick read of it.
ElementRole roleOf(const marks::ElementReading& reading);

struct CodeProposal {
    ElementRole role = ElementRole::Other;
    std::vector<page::lookup::RankedCode> candidates;  // best first; the first is chosen
    // The line to put in the row; nothing when neither a code nor a script
    // can do anything with the element.
    std::optional<std::string> kind;  // script::kFillText, ...
    std::string code;
    std::string codeKind;
    // Why no code reaches the element, when none does.
    std::string unreachableWhy;
};

// The proposal for `element` of `topDocument` (the document that the test
// button and the player look codes up in), of which `reading` is the pick.
CodeProposal proposeCode(const automation::AutomationObject& topDocument,
                         const automation::AutomationObject& element,
                         const marks::ElementReading& reading);

// The 执行脚本 code that does to the element at `path` (an elementPath
// expression) what its role calls for: fills in `value` (a field, the text
// of an editable element), clicks (a link, a button), chooses `value` of a
// select box and tells the page so as a user's choice would, or clicks a
// check box or radio button when its state is not `checked`. One line.
// Empty for ElementRole::Other.
std::string scriptFor(ElementRole role, const std::string& path, const std::string& value,
                      bool checked = true);

// A JavaScript string literal of a UTF-8 text.
std::string scriptLiteral(const std::string& text);

}  // namespace app
