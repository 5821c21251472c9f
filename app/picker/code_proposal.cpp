/*
 * Works out, for a picked element, its role and the operation-row line that acts on it. roleOf
 * asks the lookup rulebook first and falls back on tag, type and editability. proposeCode then
 * takes the best code that page::lookup::rankCodes finds for the role; when there is none it
 * records why and, unless the element sits in a cross-origin frame, builds a script line from the
 * element's path with scriptFor and scriptLiteral.
 */
#include "app/picker/code_proposal.h"

#include <cstdio>

#include "script/script_format.h"
#include "text/text_rules.h"

namespace app {
namespace {

using page::lookup::Operation;

bool isOneOf(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (text == word) return true;
    return false;
}

// Elements that are neither links nor buttons are ranked as plain element lookups.
Operation operationOf(ElementRole role) {
    switch (role) {
        case ElementRole::Link:
            return Operation::ClickLink;
        case ElementRole::Button:
            return Operation::ClickButton;
        default:
            return Operation::FindElement;
    }
}

// The kind of line that acts on an element of the role through a code;
// nothing where only a script can (a choice) or nothing should.
std::optional<std::string_view> kindWithCode(ElementRole role) {
    switch (role) {
        case ElementRole::TextField:
            return script::kFillTitle;
        case ElementRole::TextArea:
        case ElementRole::Editable:
            return script::kFillText;
        case ElementRole::Link:
            return script::kClickLink;
        case ElementRole::Button:
            return script::kClickButton;
        default:
            return std::nullopt;
    }
}

}  // namespace

ElementRole roleOf(const marks::ElementReading& reading) {
    if (!reading.found) return ElementRole::Other;
    // The rulebook decides links and buttons from tag, type and role; only when it sees a plain
    // element do the tag checks below apply.
    switch (page::lookup::operationFor(reading.tag, reading.type, reading.role)) {
        case Operation::ClickLink:
            return ElementRole::Link;
        case Operation::ClickButton:
            return ElementRole::Button;
        case Operation::FindElement:
            break;
    }
    // Compared in lower case, so an input of type "CheckBox" is a Check, and an input with no type
    // or an unlisted one such as "email" is a TextField.
    const std::string tag = text::toLowerAscii(reading.tag);
    const std::string type = text::toLowerAscii(reading.type);
    if (tag == "textarea") return ElementRole::TextArea;
    if (tag == "select") return ElementRole::Select;
    if (tag == "input") {
        if (isOneOf(type, {"checkbox", "radio"})) return ElementRole::Check;
        if (isOneOf(type, {"hidden", "file", "range", "color"})) return ElementRole::Other;
        return ElementRole::TextField;
    }
    // Reached only by elements that are not textarea, select or input, so those keep their tag's
    // role even when editable.
    if (reading.editable) return ElementRole::Editable;
    return ElementRole::Other;
}

std::string scriptLiteral(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        } else if (c == 0xE2 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            // U+2028 and U+2029 end a line in older script engines.
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // Skips the two continuation bytes already written as the escape.
            i += 2;
        } else {
            // Other bytes, multi-byte UTF-8 included, are copied unchanged.
            out += char(c);
        }
    }
    return out + "\"";
}

std::string scriptFor(ElementRole role, const std::string& path, const std::string& value,
                      bool checked) {
    // Without a path there is no element to address, so no script.
    if (path.empty()) return {};
    // Fired after a value is set, so the page hears of the change as it would of a user's.
    const std::string fire =
        "e.dispatchEvent(new Event(\"input\", {bubbles: true})); "
        "e.dispatchEvent(new Event(\"change\", {bubbles: true}));";
    switch (role) {
        case ElementRole::TextField:
        case ElementRole::TextArea:
            return "var e = " + path + "; e.value = " + scriptLiteral(value) + "; " + fire;
        case ElementRole::Editable:
            return "var e = " + path + "; e.textContent = " + scriptLiteral(value) + "; " +
                   "e.dispatchEvent(new Event(\"input\", {bubbles: true}));";
        case ElementRole::Select:
            return "var e = " + path + "; e.value = " + scriptLiteral(value) + "; " + fire;
        case ElementRole::Check:
            // Clicks only when the state differs, so running the line twice still leaves the box
            // in the asked-for state.
            return "var e = " + path + "; if (e.checked !== " + (checked ? "true" : "false") +
                   ") e.click();";
        case ElementRole::Link:
        case ElementRole::Button:
            return path + ".click();";
        case ElementRole::Other:
            break;
    }
    return {};
}

CodeProposal proposeCode(const automation::AutomationObject& topDocument,
                         const automation::AutomationObject& element,
                         const marks::ElementReading& reading) {
    CodeProposal proposal;
    proposal.role = roleOf(reading);
    // True for a check box or radio button; these, select boxes and elements in cross-origin
    // frames are never ranked.
    const bool checked = proposal.role == ElementRole::Check;
    if (!reading.crossOriginFrame && !checked && proposal.role != ElementRole::Select)
        proposal.candidates =
            page::lookup::rankCodes(topDocument, element, operationOf(proposal.role));
    if (!proposal.candidates.empty()) {
        const page::lookup::RankedCode& best = proposal.candidates.front();
        // An Other role has no kind, so the row keeps its kind but still gets the code.
        if (const auto kind = kindWithCode(proposal.role)) proposal.kind = std::string(*kind);
        proposal.code = best.code;
        proposal.codeKind = std::to_string(best.codeKind);
        return proposal;
    }
    // A cross-origin element gets the reason only, never a script line.
    if (reading.crossOriginFrame) {
        proposal.unreachableWhy = "元素在另一个网站的框架里，代码和脚本都够不到它";
        return proposal;
    }
    if (proposal.role == ElementRole::Select || proposal.role == ElementRole::Check) {
        proposal.unreachableWhy = "选择框、复选框和单选按钮的改变由脚本来做";
    } else if (reading.frameDepth > 0) {
        proposal.unreachableWhy = "元素在框架里，对本页的查找找不到它";
    } else if (reading.id.empty() && reading.name.empty()) {
        proposal.unreachableWhy = "元素既没有 ID 也没有名称，也没有能找到它的标题、地址或序号";
    } else {
        proposal.unreachableWhy = "用它的 ID 或名称找到的是别的元素";
    }
    // Editable elements are filled with their current inner text, other roles with their value;
    // checked keeps its default of true.
    const std::string script =
        scriptFor(proposal.role, reading.path,
                  proposal.role == ElementRole::Editable ? reading.innerText : reading.value);
    if (!script.empty()) {
        proposal.kind = std::string(script::kRunScript);
        proposal.code = script;
        // A script line always carries code kind 0.
        proposal.codeKind = "0";
    }
    return proposal;
}

}  // namespace app
