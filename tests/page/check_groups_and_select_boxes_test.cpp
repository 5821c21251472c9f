// Check groups and select boxes on
// tests/fixtures/page/check_groups_and_select_boxes.html: the group "fruit"
// (apple ticked, pear, and a radio button plum) and the select boxes Colour
// (Red, Green selected, Blue), size (Small, Large) and empty.
#include "page/check_groups_and_select_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "tests/page/code_rows.h"
#include "tests/page/page_fixture.h"

namespace {

using automation::readText;

// The typed suite is only meaningful if the two group types really differ.
static_assert(!std::is_same_v<page::CheckGroupA, page::CheckGroupB>);

template <typename Group>
class CheckGroupTest : public test_support::PageTest {
protected:
    Group group(std::string_view name) {
        // if constexpr picks the matching page factory at compile time, so each instantiation
        // compiles only its own branch.
        if constexpr (std::is_same_v<Group, page::CheckGroupA>) {
            return page.checkGroupA(name);
        } else {
            return page.checkGroupB(name);
        }
    }
    // Returns one character per element named fruit, in document order: 'x' for checked, '-' for
    // not. The page starts as "x--".
    std::string checkedStates() {
        return evaluate(
            "[...document.getElementsByName('fruit')].map(e => e.checked ? 'x' : '-').join('')");
    }
};

using GroupKinds = testing::Types<page::CheckGroupA, page::CheckGroupB>;
TYPED_TEST_SUITE(CheckGroupTest, GroupKinds);

TYPED_TEST(CheckGroupTest, ReadsTheGroup) {
    this->load(QStringLiteral("check_groups_and_select_boxes.html"));
    TypeParam fruit = this->group("fruit");
    // Items are numbered from 1: apple is item 1 and plum, the radio button, is item 3.
    EXPECT_EQ(fruit.count(), 3);
    EXPECT_TRUE(fruit.isChecked(1));
    EXPECT_FALSE(fruit.isChecked(2));
    EXPECT_FALSE(fruit.isChecked(3));
    EXPECT_EQ(fruit.itemValue(1), "apple");
    EXPECT_EQ(fruit.itemValue(3), "plum");
}

TYPED_TEST(CheckGroupTest, ChecksAndUnchecks) {
    this->load(QStringLiteral("check_groups_and_select_boxes.html"));
    TypeParam fruit = this->group("fruit");
    fruit.check(2);
    fruit.check(3);
    fruit.uncheck(1);
    // check(2) and check(3) tick pear and plum, and uncheck(1) clears apple, so the states read
    // "-xx".
    EXPECT_EQ(this->checkedStates(), "-xx");
    EXPECT_FALSE(fruit.isChecked(1));
    EXPECT_TRUE(fruit.isChecked(2));
    EXPECT_TRUE(fruit.isChecked(3));
}

TYPED_TEST(CheckGroupTest, IndexOutsideChangesNothing) {
    this->load(QStringLiteral("check_groups_and_select_boxes.html"));
    TypeParam fruit = this->group("fruit");
    // The indexes 0, 4 and -1 fall outside 1..3; check and uncheck leave the page unchanged, and
    // the reads give false and "".
    for (std::int32_t index : {0, 4, -1}) {
        fruit.check(index);
        fruit.uncheck(index);
        EXPECT_FALSE(fruit.isChecked(index)) << index;
        EXPECT_EQ(fruit.itemValue(index), "") << index;
    }
    EXPECT_EQ(this->checkedStates(), "x--");
}

TYPED_TEST(CheckGroupTest, UnknownNameIsAnEmptyGroup) {
    this->load(QStringLiteral("check_groups_and_select_boxes.html"));
    TypeParam none = this->group("nothing");
    EXPECT_EQ(none.count(), 0);
    EXPECT_FALSE(none.isChecked(1));
    EXPECT_EQ(none.itemValue(1), "");
}

TYPED_TEST(CheckGroupTest, CopyKeepsItsClassAndOutlivesTheOriginal) {
    this->load(QStringLiteral("check_groups_and_select_boxes.html"));
    TypeParam fruit = this->group("fruit");
    // The copy keeps the exact group type. Destroying the original empties only the original, and
    // attaching an empty object empties the copy.
    auto copy = fruit.copy();
    static_assert(std::is_same_v<decltype(copy), TypeParam>);
    fruit.destroy();
    EXPECT_EQ(fruit.count(), 0);
    EXPECT_EQ(copy.count(), 3);
    copy.attach(automation::AutomationObject());
    EXPECT_EQ(copy.count(), 0);
}

// A codeKind of 0 finds the select box by name, 1 by id and 2 by position; 3 and 4 find nothing.
// An empty selectId means no element is expected.
struct SelectCase {
    const char* name;
    std::string code;
    std::int32_t codeKind;
    std::string selectId;  // empty: no element
};

// Makes gtest print a row by its name.
void PrintTo(const SelectCase& row, std::ostream* out) { *out << row.name; }

class SelectBoxFindTest
    : public test_support::PageTest,
      public testing::WithParamInterface<std::tuple<SelectCase, test_support::Walk>> {};

TEST_P(SelectBoxFindTest, WrapsTheSelectElement) {
    const auto& [row, walk] = GetParam();
    load(QStringLiteral("check_groups_and_select_boxes.html"));
    // liveObjects is compared across the scope, so destroying the box must release every object it
    // took.
    const long before = liveObjects();
    {
        page::SelectBox box = subject(walk).selectBox(row.code, row.codeKind);
        // selectElement and optionList are both empty exactly when no element is expected; in that
        // case the id read gives "".
        EXPECT_EQ(box.selectElement.isEmpty(), row.selectId.empty());
        EXPECT_EQ(box.optionList.isEmpty(), row.selectId.empty());
        EXPECT_EQ(readText(box.selectElement, "id"), row.selectId);
    }
    EXPECT_EQ(liveObjects(), before);
}

// Names and ids match without regard to the case of A to Z. In order:
// colourBox (Colour), SizeBox (size), emptyBox (empty, no options).
const std::vector<SelectCase> kSelectCases = code_rows::withSharedRows(
    std::vector<SelectCase>{
        {"NameOtherCase", "colour", 0, "colourBox"},
        {"NameInCapitals", "SIZE", 0, "SizeBox"},
        {"IdOtherCase", "sizebox", 1, "SizeBox"},
        {"IdInCapitals", "COLOURBOX", 1, "colourBox"},
        {"PositionSecond", "2", 2, "SizeBox"},
        {"PositionThirdFullWidth", "３", 2, "emptyBox"},
        {"UnknownName", "nothing", 0, ""},
        {"KindThree", "colour", 3, ""},
        {"KindFour", "colour", 4, ""},
    },
    3, "colour", [](const code_rows::CodeRow& shared) {
        // Each shared row becomes a case that expects SizeBox when the row finds the second
        // element, and no element otherwise.
        return SelectCase{shared.name, shared.code, shared.codeKind,
                          shared.finds == code_rows::Finds::Second ? "SizeBox" : ""};
    });

// Every case runs with both walks and is named from the case and the walk, e.g. "NameOtherCase_"
// followed by the walk's name.
INSTANTIATE_TEST_SUITE_P(Codes, SelectBoxFindTest,
                         testing::Combine(testing::ValuesIn(kSelectCases),
                                          testing::Values(test_support::Walk::InPage,
                                                          test_support::Walk::OneByOne)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    test_support::walkName(std::get<1>(info.param));
                         });

using SelectBoxTest = test_support::PageTest;

TEST_F(SelectBoxTest, ReadsOptionsAndSelection) {
    load(QStringLiteral("check_groups_and_select_boxes.html"));
    page::SelectBox colour = page.selectBox("Colour", 0);
    EXPECT_EQ(colour.count(), 3);
    EXPECT_EQ(colour.itemText(1), "Red");
    EXPECT_EQ(colour.itemValue(2), "g");
    // Item indexes run from 1 to count, so 0 and 4 give "".
    EXPECT_EQ(colour.itemText(0), "");
    EXPECT_EQ(colour.itemText(4), "");
    // The getter counts from 0; Green, the second option, is selected.
    EXPECT_EQ(colour.getSelectedIndex(), 1);
}

TEST_F(SelectBoxTest, SetsSelectionFromOneAndOptions) {
    load(QStringLiteral("check_groups_and_select_boxes.html"));
    page::SelectBox colour = page.selectBox("colourBox", 1);
    // The setter counts from 1 while the getter counts from 0: setting 1 selects Red (value "r")
    // and reads back as 0, and setting 3 reads back as 2.
    EXPECT_TRUE(colour.setSelectedIndex(1));
    EXPECT_EQ(colour.getSelectedIndex(), 0);
    EXPECT_EQ(evaluate("document.getElementById('colourBox').value"), "r");
    EXPECT_TRUE(colour.setSelectedIndex(3));
    EXPECT_EQ(colour.getSelectedIndex(), 2);
    // Item 1 is options[0], which is why the page's first option now has the value "rot".
    EXPECT_TRUE(colour.setItemText(1, "红色"));
    EXPECT_TRUE(colour.setItemValue(1, "rot"));
    EXPECT_EQ(colour.itemText(1), "红色");
    EXPECT_EQ(evaluate("document.getElementById('colourBox').options[0].value"), "rot");
    // Indexes 9 and 0 lie outside 1..3, so both setters return false.
    EXPECT_FALSE(colour.setItemText(9, "x"));
    EXPECT_FALSE(colour.setItemValue(0, "x"));
}

TEST_F(SelectBoxTest, EmptySelectAndNoSelect) {
    load(QStringLiteral("check_groups_and_select_boxes.html"));
    page::SelectBox empty = page.selectBox("empty", 0);
    EXPECT_EQ(empty.count(), 0);
    // A select box with no options gives -1 here, while a box with no element gives 0.
    EXPECT_EQ(empty.getSelectedIndex(), -1);

    page::SelectBox none = page.selectBox("x", 2);
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.itemText(1), "");
    EXPECT_EQ(none.itemValue(1), "");
    EXPECT_EQ(none.getSelectedIndex(), 0);
    EXPECT_FALSE(none.setSelectedIndex(1));
    EXPECT_FALSE(none.setItemText(1, "x"));
}

TEST_F(SelectBoxTest, CopyOutlivesTheOriginalAndAttachReplaces) {
    load(QStringLiteral("check_groups_and_select_boxes.html"));
    page::SelectBox size = page.selectBox("size", 0);
    page::SelectBox copy = size.copy();
    size.destroy();
    EXPECT_EQ(size.count(), 0);
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(copy.itemText(2), "Large");
    // attach replaces what the copy wraps: byId("colourBox") gives it the three colour options,
    // and an empty object clears both of its members.
    copy.attach(byId("colourBox"));
    EXPECT_EQ(copy.count(), 3);
    copy.attach(automation::AutomationObject());
    EXPECT_TRUE(copy.selectElement.isEmpty());
    EXPECT_TRUE(copy.optionList.isEmpty());
}

}  // namespace
