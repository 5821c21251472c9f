// Clicking the first link or button that the lookup rulebook finds.
#include "automation/late_bound.h"
#include "page/lookup_rules.h"
#include "page/web_page.h"

namespace page {

using automation::AutomationObject;

namespace {

// Whatever was found is clicked, whatever its tag; a failed click is not
// looked at: something was chosen and clicked.
bool clickFound(const AutomationObject& element) {
    if (element.isEmpty()) return false;
    automation::callMethod(element, "click");
    return true;
}

}  // namespace

bool WebPage::clickLink(std::string_view code, std::int32_t codeKind, bool exact) {
    const automation::FailureScope failures;
    return clickFound(lookup::find(document, lookup::Operation::ClickLink, code, codeKind, exact));
}

bool WebPage::clickButton(std::string_view code, std::int32_t codeKind, bool exact) {
    const automation::FailureScope failures;
    return clickFound(
        lookup::find(document, lookup::Operation::ClickButton, code, codeKind, exact));
}

}  // namespace page
