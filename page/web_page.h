#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/automation_object.h"
#include "page/lookup_rules.h"
#include "platform/window_system.h"

namespace page {

class CheckGroupA;
class CheckGroupB;
class SelectBox;

// The page object: one reference to a browser document and the operations
// that work on it. Every operation reaches the document through late-bound
// calls and fails quietly: on an unbound page, or when the document does not
// answer, it returns the empty text, 0, an empty holder or false.
//
// Positions that callers pass count from 1. A locating operation takes its
// code kind as the number a script holds: fields, links and buttons read it
// as ElementCodeKind, frames, forms and select boxes as CollectionCodeKind
// (page/lookup_rules.h); numbers outside the kinds it knows find nothing.
//
// The operations are declared in the order of the page object's operation
// table: teardown and copy, then the 42 member operations.
class WebPage {
public:
    using AutomationObject = automation::AutomationObject;
    using WindowHandle = platform::WindowHandle;

    // The bound document; empty while the page is unbound.
    AutomationObject document;

    WebPage() = default;
    WebPage(WebPage&&) noexcept = default;
    WebPage& operator=(WebPage&&) noexcept = default;
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;
    ~WebPage() { destroy(); }

    // Releases the document reference; teardown runs it.
    void destroy();
    // A new page object with its own reference to the same document.
    [[nodiscard]] WebPage copy() const;

    // Binds to `documentObject` when given (nullptr: omitted), else to the
    // document of the browser window `window` (0 included) when given; false
    // when neither gave a document.
    bool attach(const AutomationObject* documentObject = nullptr,
                std::optional<WindowHandle> window = std::nullopt);
    // Puts the document of `window` (or of the first browser document window
    // below it) into `destination`; false, and `destination` unchanged, when
    // there is none or it does not answer in time.
    bool documentFromWindow(WindowHandle window, AutomationObject& destination);
    // The first browser document window below `window`, depth first; 0 when none.
    WindowHandle findBrowserWindow(WindowHandle window);

    // The document's property `propertyName` as text ("outerHTML" and
    // "innerText" those of the root element); empty when it has none.
    std::string pageText(std::string_view propertyName);
    // Clicks the first link that the rulebook finds with the code (by id, by
    // name, by position, by text, by address); false when none is found.
    bool clickLink(std::string_view code, std::int32_t codeKind, bool exact = false);
    // Clicks the first button that the rulebook finds with the code (by id, by
    // name, by position among button-like inputs, by text or address with the
    // <button> and role=button fallback); false when none is found.
    bool clickButton(std::string_view code, std::int32_t codeKind, bool exact = false);
    // Writes `value` into the "value" of the element found by id or by name;
    // false when none is found or the write fails.
    bool setValue(std::string_view code, std::int32_t codeKind, std::string_view value);
    // The "value" of the element found by id or by name; empty when none.
    std::string getValue(std::string_view code, std::int32_t codeKind);
    // Replaces the window's alert, confirm, prompt and showModalDialog with
    // functions that return at once; nothing when the page is unbound.
    void suppressDialogs();
    // Appends every browser document window below `window` (all depths) to
    // `windows`; false when it found none.
    bool listBrowserWindows(WindowHandle window, std::vector<WindowHandle>& windows);
    // Opens `target` (an address or a file) with the desktop's handler.
    void shellOpen(std::string_view target);
    // The selection's text (`format` > 0: its HTML); empty when none.
    std::string selectionText(std::int32_t format = 0);
    // Replaces the selection with `html`; nothing when there is no selection.
    void pasteHtml(std::string_view html);
    // The check boxes (or radio buttons) named `code`; an empty group when none.
    CheckGroupA checkGroupA(std::string_view code);
    // The same group as checkGroupA, as the second group type.
    CheckGroupB checkGroupB(std::string_view code);
    // The body's select element found by name, id (case of A to Z ignored)
    // or position from 1; an empty box when none.
    SelectBox selectBox(std::string_view code, std::int32_t codeKind);
    // The element found by id (kind 0 and any kind but 1) or by name (kind 1),
    // as the rulebook reads them; an empty holder when none.
    AutomationObject findElement(std::string_view code, std::int32_t codeKind);
    // The element at (`x`, `y`) of the document's viewport; empty when none.
    AutomationObject elementFromPoint(std::int32_t x, std::int32_t y);
    // The element's innerHTML; empty for an empty holder or a failed read.
    std::string innerHtml(const AutomationObject& element);
    // The element's innerText (its rendered text); empty on failure.
    std::string innerText(const AutomationObject& element);
    // The element's outerHTML; empty on failure.
    std::string outerHtml(const AutomationObject& element);
    // The element's outerText; empty on failure.
    std::string outerText(const AutomationObject& element);
    // How many frames the document's window has; 0 on failure.
    std::int32_t frameCount();
    // The frame's window found by name, id (case of A to Z ignored) or
    // position from 1; an empty holder when none.
    AutomationObject findFrame(std::string_view code, std::int32_t codeKind);
    // The <frame> or <iframe> element of the frame that findFrame finds;
    // an empty holder when none.
    AutomationObject frameElement(std::string_view code, std::int32_t codeKind);
    // Asks the document's window to load `address`; does not wait for it.
    void navigate(std::string_view address);
    // Replaces the document with `html` (open, write, close).
    void writeDocument(std::string_view html);
    // Runs `code` in the document's window; nothing is returned or reported.
    void runScript(std::string_view code, std::string_view language = "VBScript");
    // Fires the event `eventName` ("onclick", ...) at the element; false when
    // the element is empty or the page refused it.
    bool fireEvent(const AutomationObject& element, std::string_view eventName);
    // Writes the element's innerHTML; false when it cannot be written.
    bool setInnerHtml(const AutomationObject& element, std::string_view text);
    // Writes the element's innerText; false when it cannot be written.
    bool setInnerText(const AutomationObject& element, std::string_view text);
    // Writes the element's outerHTML; false when it cannot be written.
    bool setOuterHtml(const AutomationObject& element, std::string_view text);
    // Writes the element's outerText; false when it cannot be written.
    bool setOuterText(const AutomationObject& element, std::string_view text);
    // Gives the element the keyboard focus; nothing for an empty holder.
    void focus(const AutomationObject& element);
    // Shows or hides the element (an input by its type, anything else by its
    // style's display); false when the write fails.
    bool setVisible(const AutomationObject& element, bool visible);
    // The document's property `name`, indexed by `argument` when it is a
    // collection; empty when it has none.
    std::string documentProperty(std::string_view name, std::string_view argument);
    // The form found by name, id (letter case kept) or position from 1; an
    // empty holder when none.
    AutomationObject findForm(std::string_view code, std::int32_t codeKind);
    // Submits the form findForm finds; false when none is found.
    bool submitForm(std::string_view code, std::int32_t codeKind);
    // Shows a pop-up of `html` at (`x`, `y`) of `width` × `height`, relative
    // to `anchor` when given. Colours are 0x00BBGGRR; omitted: back
    // 0xFFFFFF, border width 1, border 0xC0C0C0. The pop-up, or an empty
    // holder when the page made none.
    AutomationObject showPopup(std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, std::string_view html,
                               std::optional<std::int32_t> backColor = std::nullopt,
                               std::optional<std::int32_t> borderWidth = std::nullopt,
                               std::optional<std::int32_t> borderColor = std::nullopt,
                               const AutomationObject* anchor = nullptr);
    // Hides a pop-up that showPopup made; nothing for an empty holder.
    void hidePopup(const AutomationObject& popup);
    // `color` (0x00BBGGRR) as six hexadecimal digits RRGGBB.
    static std::string colorText(std::int32_t color);
    // The document's live collection of elements of `tagName`; empty on failure.
    AutomationObject elementsByTagName(std::string_view tagName);
};

}  // namespace page
