// The check-box groups and select boxes that page operations hand out, and
// the page operations that make them.
#include "page/check_groups_and_select_boxes.h"

#include <cmath>

#include "automation/automation_value.h"
#include "automation/late_bound.h"
#include "page/collection_walk.h"
#include "page/web_page.h"
#include "text/text_rules.h"

namespace page {

using automation::AutomationObject;

namespace {

// Positions from 1 become the collection's positions from 0, passed as
// double-precision numbers.
double fromPosition(std::int32_t index) { return static_cast<double>(index) - 1.0; }

// Positions are turned into the collection's own from-0 numbers and "item" is called as a method,
// so index 1 asks for item 0.
AutomationObject option(const AutomationObject& options, std::int32_t index) {
    return automation::callForObject(options, "item", {fromPosition(index)});
}

}  // namespace

template <typename Group>
Group CheckGroup<Group>::copy() const {
    // The new group holds its own duplicate of the collection handle, not this group's handle.
    Group group;
    group.collection = collection.duplicate();
    return group;
}

template <typename Group>
void CheckGroup<Group>::attach(const AutomationObject& newCollection) {
    // A duplicate is stored, so the group keeps a handle of its own rather than the caller's.
    collection = newCollection.duplicate();
}

template <typename Group>
std::int32_t CheckGroup<Group>::count() {
    // The collection's length arrives as a number and is truncated to a 32-bit integer.
    return walk::truncateToInt32(automation::readNumber(collection, "length"));
}

template <typename Group>
bool CheckGroup<Group>::isChecked(std::int32_t index) {
    // "item" is read as a property with the position, not called.
    const AutomationObject element =
        automation::readObject(collection, "item", fromPosition(index));
    // The checked flag is read as a number, and the value is released once that number is taken.
    automation::AutomationValue checked = automation::readValue(element, "checked");
    const double value = checked.toNumber();
    checked.releaseValue();
    // Checked only when the number is -1, within 1e-7; a value of 1 or 0 gives false.
    return std::fabs(value + 1.0) <= 1e-7;
}

template <typename Group>
void CheckGroup<Group>::check(std::int32_t index) {
    const AutomationObject element =
        automation::readObject(collection, "item", fromPosition(index));
    // Writes 1 to check; uncheck writes 0. Position 1 is the collection's item 0.
    automation::writeProperty(element, "checked", std::int32_t{1});
}

template <typename Group>
void CheckGroup<Group>::uncheck(std::int32_t index) {
    const AutomationObject element =
        automation::readObject(collection, "item", fromPosition(index));
    automation::writeProperty(element, "checked", std::int32_t{0});
}

template <typename Group>
std::string CheckGroup<Group>::itemValue(std::int32_t index) {
    const AutomationObject element =
        automation::readObject(collection, "item", fromPosition(index));
    return automation::readText(element, "value");
}

// Both group classes are instantiated here, because the template's members are defined in this
// file only.
template class CheckGroup<CheckGroupA>;
template class CheckGroup<CheckGroupB>;

void SelectBox::destroy() {
    // Both handles are released: the select element and its options list.
    selectElement.release();
    optionList.release();
}

SelectBox SelectBox::copy() const {
    SelectBox box;
    box.selectElement = selectElement.duplicate();
    box.optionList = optionList.duplicate();
    return box;
}

void SelectBox::attach(const AutomationObject& element) {
    selectElement = element.duplicate();
    // The options list is read from the stored element. selectBox passes an empty element when
    // nothing matched.
    optionList = automation::readObject(selectElement, "options");
}

std::int32_t SelectBox::count() {
    return walk::truncateToInt32(automation::readNumber(optionList, "length"));
}

std::string SelectBox::itemText(std::int32_t index) {
    return automation::readText(option(optionList, index), "text");
}

bool SelectBox::setItemText(std::int32_t index, std::string_view newText) {
    // Returns whether the write succeeded; the option is looked up by position from 1, as in the
    // reads.
    return automation::writeProperty(option(optionList, index), "text", std::string(newText));
}

std::string SelectBox::itemValue(std::int32_t index) {
    return automation::readText(option(optionList, index), "value");
}

bool SelectBox::setItemValue(std::int32_t index, std::string_view newText) {
    return automation::writeProperty(option(optionList, index), "value", std::string(newText));
}

std::int32_t SelectBox::getSelectedIndex() {
    // The select element's own index, from 0, unchanged.
    return walk::truncateToInt32(automation::readNumber(selectElement, "selectedIndex"));
}

bool SelectBox::setSelectedIndex(std::int32_t index) {
    // Unlike getSelectedIndex, this takes a position from 1. setSelectedIndex(1) writes 0, and
    // getSelectedIndex then returns 0.
    return automation::writeProperty(selectElement, "selectedIndex", fromPosition(index));
}

namespace {

// Both group classes are made the same way: the elements of one name,
// attached to a new group of the wanted class.
template <typename Group>
Group makeCheckGroup(const automation::AutomationObject& document, std::string_view code) {
    const automation::AutomationObject named =
        automation::callForObject(document, "getElementsByName", {std::string(code)});
    Group group;
    group.attach(named);
    return group;
}

}  // namespace

CheckGroupA WebPage::checkGroupA(std::string_view code) {
    return makeCheckGroup<CheckGroupA>(document, code);
}

CheckGroupB WebPage::checkGroupB(std::string_view code) {
    return makeCheckGroup<CheckGroupB>(document, code);
}

SelectBox WebPage::selectBox(std::string_view code, std::int32_t codeKind) {
    const automation::FailureScope failures;
    // Names and ids of select elements match without regard to the case of A
    // to Z; the list is the body's select elements in document order.
    const std::string lowered = text::toLowerAscii(code);
    AutomationObject selects;
    {
        // Body and all are scoped to this block; only the select collection is kept past it.
        const AutomationObject body = automation::readObject(document, "body");
        const AutomationObject all = automation::readObject(body, "all");
        selects = automation::callForObject(all, "tags", {std::string("select")});
    }

    AutomationObject element;
    // A code kind other than name, id or index leaves element empty, so the box is attached to
    // nothing.
    const auto kind = static_cast<CollectionCodeKind>(codeKind);
    if (kind == CollectionCodeKind::ByName || kind == CollectionCodeKind::ById ||
        kind == CollectionCodeKind::ByIndex) {
        walk::CollectionWalk candidates(selects);
        if (kind == CollectionCodeKind::ByIndex) {
            // The index text goes through toInteger. For "2" the second select, candidate 1, is
            // taken; 0, negatives or values past the length leave element empty.
            const std::int32_t position = text::toInteger(lowered);
            if (position >= 1 && position <= candidates.length()) {
                element = candidates.item(position - 1);
            }
        } else {
            walk::Rule rule;
            rule.property = kind == CollectionCodeKind::ByName ? "name" : "id";
            rule.matches = [&lowered](std::string_view text) {
                // The property text is lowered the same way as the code and then compared byte for
                // byte.
                return text::equalBytes(text::toLowerAscii(text), lowered);
            };
            // Only the first match in document order is used; later selects with the same name or
            // id are ignored.
            if (auto found = candidates.findFirst(rule)) element = std::move(found->candidate);
        }
    }
    SelectBox box;
    box.attach(element);
    return box;
}

}  // namespace page
