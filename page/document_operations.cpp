// Work on the document and its window as a whole: texts, scripts, dialogs,
// navigation, the selection, pop-ups and colours.
#include <array>
#include <cstdio>

#include "automation/late_bound.h"
#include "page/web_page.h"
#include "platform/shell.h"
#include "text/text_rules.h"

namespace page {

using automation::AutomationObject;

namespace {

// The window that holds the document, read as its "parentWindow"; scripts, navigation and pop-ups
// are all sent to it.
AutomationObject pageWindow(const AutomationObject& document) {
    return automation::readObject(document, "parentWindow");
}

// A range over the document's current selection, made by calling "createRange" on its "selection";
// it is used both to read the selection and to replace it.
AutomationObject selectionRange(const AutomationObject& document) {
    const AutomationObject selection = automation::readObject(document, "selection");
    return automation::callForObject(selection, "createRange");
}

}  // namespace

std::string WebPage::pageText(std::string_view propertyName) {
    const automation::FailureScope failures;
    // Only these two exact spellings read the root element; any other name,
    // other letter case included, is a property of the document itself.
    if (text::equalBytes(propertyName, "outerHTML") ||
        text::equalBytes(propertyName, "innerText")) {
        const AutomationObject root = automation::readObject(document, "documentElement");
        return automation::readText(root, propertyName);
    }
    return automation::readText(document, propertyName);
}

void WebPage::suppressDialogs() {
    const automation::FailureScope failures;
    static constexpr std::array<const char*, 4> kScripts = {
        "function alert(){return;}", "function confirm(){return;}", "function prompt(){return;}",
        "function showModalDialog(){return;}"};
    const AutomationObject window = pageWindow(document);
    // Each script redefines one of the window's dialog functions as one that returns at once, so
    // the page's later calls to alert, confirm, prompt or showModalDialog show nothing.
    for (const char* script : kScripts) {
        automation::callMethod(window, "execScript", {std::string(script), std::string("JScript")});
    }
}

void WebPage::shellOpen(std::string_view target) { platform::shellOpen(target); }

std::string WebPage::selectionText(std::int32_t format) {
    const automation::FailureScope failures;
    const AutomationObject range = selectionRange(document);
    if (range.isEmpty()) return {};
    // A format above 0 gives the selection's HTML; 0 or below gives its plain text. Without a
    // range the result is the empty string.
    return automation::readText(range, format > 0 ? "htmlText" : "Text");
}

void WebPage::pasteHtml(std::string_view html) {
    const automation::FailureScope failures;
    const AutomationObject range = selectionRange(document);
    // The HTML takes the place of whatever the selection range covers.
    automation::callMethod(range, "pasteHTML", {std::string(html)});
}

void WebPage::navigate(std::string_view address) {
    const automation::FailureScope failures;
    const AutomationObject window = pageWindow(document);
    automation::callMethod(window, "navigate", {std::string(address)});
}

void WebPage::writeDocument(std::string_view html) {
    const automation::FailureScope failures;
    // The calls keep this order: "open" starts a new write stream, "write" fills it with the HTML,
    // and "Close" ends the stream.
    automation::callMethod(document, "open");
    automation::callMethod(document, "write", {std::string(html)});
    automation::callMethod(document, "Close");
}

void WebPage::runScript(std::string_view code, std::string_view language) {
    const automation::FailureScope failures;
    const AutomationObject window = pageWindow(document);
    automation::callMethod(window, "execScript", {std::string(code), std::string(language)});
}

AutomationObject WebPage::showPopup(std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height, std::string_view html,
                                    std::optional<std::int32_t> backColor,
                                    std::optional<std::int32_t> borderWidth,
                                    std::optional<std::int32_t> borderColor,
                                    const AutomationObject* anchor) {
    // Unset options fall back to a white background (0xFFFFFF), a border colour of 0xC0C0C0 and a
    // border 1 px wide. For example, borderColor 0x0000FF and no width give the border "solid
    // FF0000 1px". The popup is returned so the caller can later pass it to hidePopup.
    const automation::FailureScope failures;
    const AutomationObject window = pageWindow(document);
    AutomationObject popup = automation::callForObject(window, "createPopup");
    AutomationObject body;
    {
        const AutomationObject popupDocument = automation::readObject(popup, "document");
        body = automation::readObject(popupDocument, "body");
    }

    // The writes keep this order: background, border, content, then show.
    {
        const AutomationObject style = automation::readObject(body, "style");
        automation::writeProperty(style, "backgroundColor",
                                  colorText(backColor.value_or(0xFFFFFF)));
    }
    {
        const AutomationObject style = automation::readObject(body, "style");
        const std::string border = "solid " + colorText(borderColor.value_or(0xC0C0C0)) + " " +
                                   std::to_string(borderWidth.value_or(1)) + "px";
        automation::writeProperty(style, "border", border);
    }
    automation::writeProperty(body, "innerHTML", std::string(html));

    // The position and size go first; an anchor, when given, is appended as a fifth argument of
    // "show".
    automation::Arguments placement = {x, y, width, height};
    if (anchor != nullptr) placement.emplace_back(std::cref(*anchor));
    automation::callMethod(popup, "show", placement);
    return popup;
}

void WebPage::hidePopup(const AutomationObject& popup) { automation::callMethod(popup, "hide"); }

std::string WebPage::colorText(std::int32_t color) {
    // 0x00BBGGRR: the lowest byte (red) comes first; the highest takes no part.
    const auto bits = static_cast<std::uint32_t>(color);
    // Seven chars hold the six hex digits plus the terminating null that snprintf writes; only the
    // six digits are returned.
    std::array<char, 7> digits{};
    std::snprintf(digits.data(), digits.size(), "%02X%02X%02X", bits & 0xFFu, (bits >> 8) & 0xFFu,
                  (bits >> 16) & 0xFFu);
    return std::string(digits.data(), 6);
}

}  // namespace page
