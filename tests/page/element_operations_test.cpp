// Element lookup and element properties on tests/fixtures/page/elements.html.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/page/page_fixture.h"

namespace {

using automation::AutomationObject;
using automation::readText;

using ElementTest = test_support::PageTest;

// One lookup row. An empty foundId means the lookup must give an empty object.
struct FindCase {
    const char* name;
    std::string code;
    std::int32_t codeKind;
    std::string foundId;  // empty: nothing is found
};

void PrintTo(const FindCase& row, std::ostream* out) { *out << row.name; }

class FindElementTest : public test_support::PageTest,
                        public testing::WithParamInterface<FindCase> {};

// An empty result reads "" for id, so the second check also holds for rows where nothing is found.
TEST_P(FindElementTest, FindsByItsOwnReadingOfTheKind) {
    load(QStringLiteral("elements.html"));
    // The kind number chooses how the code is read. See the comment above the instantiation.
    const AutomationObject element = page.findElement(GetParam().code, GetParam().codeKind);
    EXPECT_EQ(element.isEmpty(), GetParam().foundId.empty());
    EXPECT_EQ(readText(element, "id"), GetParam().foundId);
}

// Kind 1 is the lookup by name (name or id, in document order); every other
// number the lookup by id (else by name). tests/page/lookup_rules_test.cpp
// has the whole table of ids and names.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FindElementTest,
    testing::Values(
        FindCase{"NameFirstInDocumentOrder", "shared", 1, "box"},
        FindCase{"IdKindZero", "box", 0, "box"}, FindCase{"IdKindTwo", "box", 2, "box"},
        FindCase{"IdKindThree", "box", 3, "box"}, FindCase{"IdKindFour", "box", 4, "box"},
        FindCase{"IdKindNegative", "box", -1, "box"}, FindCase{"IdKindSeven", "box", 7, "box"},
        FindCase{"NameGivenToIdLookupFindsByName", "shared", 0, "box"},
        FindCase{"IdGivenToNameLookupFindsById", "box", 1, "box"},
        FindCase{"IdIsCaseSensitive", "BOX", 0, ""}, FindCase{"ChineseId", "中文", 0, "中文"},
        FindCase{"ChineseName", "名字", 1, "中文"}, FindCase{"EmptyId", "", 0, ""},
        FindCase{"EmptyName", "", 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// One setValue row. written is setValue's expected result, and box and second are the two fields'
// values afterwards.
struct ValueCase {
    const char* name;
    std::string code;
    std::int32_t codeKind;
    std::string value;
    bool written;
    // The values of #box and #second afterwards.
    std::string box;
    std::string second;
};

void PrintTo(const ValueCase& row, std::ostream* out) { *out << row.name; }

class SetValueTest : public test_support::PageTest,
                     public testing::WithParamInterface<ValueCase> {};

TEST_P(SetValueTest, WritesTheFoundElement) {
    const ValueCase& row = GetParam();
    load(QStringLiteral("elements.html"));
    // setValue reports whether an element was found and written.
    EXPECT_EQ(page.setValue(row.code, row.codeKind, row.value), row.written);
    EXPECT_EQ(evaluate("document.getElementById('box').value"), row.box);
    EXPECT_EQ(evaluate("document.getElementById('second').value"), row.second);
    // Read back through the same code and kind, the new value comes back when it was written, and
    // "" when nothing was found.
    EXPECT_EQ(page.getValue(row.code, row.codeKind), row.written ? row.value : "");
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SetValueTest,
    testing::Values(ValueCase{"ById", "box", 0, "new", true, "new", "second value"},
                    ValueCase{"ByNameFirstOnly", "shared", 1, "named", true, "named",
                              "second value"},
                    ValueCase{"EmptyValue", "second", 0, "", true, "first value", ""},
                    ValueCase{"Chinese", "second", 0, "新的值😀", true, "first value", "新的值😀"},
                    ValueCase{"Missing", "nowhere", 0, "x", false, "first value", "second value"}),
    [](const auto& info) { return std::string(info.param.name); });

// "shared" is found by name; the first element in document order, #box, gives "first value".
TEST_F(ElementTest, GetValueReadsTheFoundElement) {
    load(QStringLiteral("elements.html"));
    EXPECT_EQ(page.getValue("shared", 1), "first value");
    EXPECT_EQ(page.getValue("中文", 0), "汉字值");
    EXPECT_EQ(page.getValue("nowhere", 0), "");
}

TEST_F(ElementTest, ElementFromPointPassesCoordinatesThrough) {
    load(QStringLiteral("elements.html"));
    // The coordinates are used as given: (420, 310) lies on #spot, and a point off the page gives
    // an empty object.
    EXPECT_EQ(readText(page.elementFromPoint(420, 310), "id"), "spot");
    EXPECT_TRUE(page.elementFromPoint(-50, -50).isEmpty());
}

TEST_F(ElementTest, TextGettersReadHtmlAndText) {
    load(QStringLiteral("elements.html"));
    const AutomationObject label = byId("label");
    EXPECT_EQ(page.innerHtml(label), "Label <b>bold</b>");
    EXPECT_EQ(page.innerText(label), "Label bold");
    EXPECT_EQ(page.outerHtml(label), "<span id=\"label\">Label <b>bold</b></span>");
    // For this span the outer text equals the inner text, because only the element's tags differ.
    EXPECT_EQ(page.outerText(label), "Label bold");
}

TEST_F(ElementTest, TextSettersReplaceContentOrElement) {
    load(QStringLiteral("elements.html"));
    EXPECT_TRUE(page.setInnerHtml(byId("label"), "<i>中</i>"));
    EXPECT_EQ(evaluate("document.getElementById('label').innerHTML"), "<i>中</i>");
    EXPECT_TRUE(page.setInnerText(byId("label"), "a<b"));
    // setInnerText inserts literal text, so "<" is escaped in the markup as "&lt;".
    EXPECT_EQ(evaluate("document.getElementById('label').innerHTML"), "a&lt;b");
    // setOuterHtml replaces the element itself: #swapped takes the place of #block, which no
    // longer exists.
    EXPECT_TRUE(page.setOuterHtml(byId("block"), "<p id=\"swapped\">s</p>"));
    EXPECT_EQ(evaluate("document.getElementById('swapped').outerHTML"), "<p id=\"swapped\">s</p>");
    EXPECT_EQ(evaluate("String(document.getElementById('block'))"), "null");
    // setOuterText replaces #label with plain text. The element is gone and only its text remains
    // in the body.
    EXPECT_TRUE(page.setOuterText(byId("label"), "plain"));
    EXPECT_EQ(evaluate("String(document.getElementById('label'))"), "null");
    EXPECT_NE(evaluate("document.body.textContent").find("plain"), std::string::npos);
}

TEST_F(ElementTest, EmptyElementGivesEmptyTextsAndFalse) {
    load(QStringLiteral("elements.html"));
    // A default-constructed AutomationObject is empty. Every getter gives "" and every setter
    // false. focus has no result, and the call only has to return.
    const AutomationObject none;
    EXPECT_EQ(page.innerHtml(none), "");
    EXPECT_EQ(page.innerText(none), "");
    EXPECT_EQ(page.outerHtml(none), "");
    EXPECT_EQ(page.outerText(none), "");
    EXPECT_FALSE(page.setInnerHtml(none, "x"));
    EXPECT_FALSE(page.setInnerText(none, "x"));
    EXPECT_FALSE(page.setOuterHtml(none, "x"));
    EXPECT_FALSE(page.setOuterText(none, "x"));
    EXPECT_FALSE(page.setVisible(none, true));
    EXPECT_FALSE(page.fireEvent(none, "onclick"));
    page.focus(none);
}

TEST_F(ElementTest, FireEventReachesTheHandler) {
    load(QStringLiteral("elements.html"));
    const AutomationObject target = byId("target");
    EXPECT_TRUE(page.fireEvent(target, "onclick"));
    EXPECT_TRUE(page.fireEvent(target, "onmouseover"));
    EXPECT_EQ(log(), "click;over;");
    // No member of that name: an empty event object, and the call still goes
    // out (an event nobody listens to).
    EXPECT_TRUE(page.fireEvent(target, "onnothing"));
    EXPECT_EQ(log(), "click;over;");
}

// The event's member is read as a property only: naming a method ("click",
// "focus", "submit") never calls it, and no such event name is valid.
TEST_F(ElementTest, FireEventNeverPerformsTheNamedMethod) {
    load(QStringLiteral("elements.html"));
    const AutomationObject target = byId("target");
    const AutomationObject box = byId("box");
    page.focus(byId("second"));
    // The count is taken after focusing #second, so only the fireEvent calls below are measured.
    const long before = liveObjects();
    // A method name such as "click" is not a valid event. The call returns false without clicking
    // (the log stays empty), without focusing (#second keeps the focus) and without leaving
    // objects alive.
    EXPECT_FALSE(page.fireEvent(target, "click"));
    EXPECT_FALSE(page.fireEvent(box, "focus"));
    EXPECT_EQ(liveObjects(), before);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(evaluate("document.activeElement.id"), "second");
    // The handler itself travels as the event object.
    EXPECT_TRUE(page.fireEvent(target, "onclick"));
    EXPECT_EQ(liveObjects(), before);
    EXPECT_EQ(log(), "click;");
}

TEST_F(ElementTest, FocusMovesTheFocus) {
    load(QStringLiteral("elements.html"));
    page.focus(byId("second"));
    EXPECT_EQ(evaluate("document.activeElement.id"), "second");
}

struct VisibleCase {
    const char* name;
    std::string id;
    bool visible;
    // A page expression evaluated after setVisible, compared with expected.
    const char* check;  // page expression read afterwards
    std::string expected;
};

void PrintTo(const VisibleCase& row, std::ostream* out) { *out << row.name; }

class SetVisibleTest : public test_support::PageTest,
                       public testing::WithParamInterface<VisibleCase> {};

TEST_P(SetVisibleTest, HidesInputsByTypeAndOthersByDisplay) {
    const VisibleCase& row = GetParam();
    load(QStringLiteral("elements.html"));
    // setVisible returns true for each of these elements. The effect depends on the element, as
    // the rows show.
    EXPECT_TRUE(page.setVisible(byId(row.id), row.visible));
    EXPECT_EQ(evaluate(row.check), row.expected);
}

// The document reports tag names in capitals (INPUT): they are lower-cased
// before the comparison.
INSTANTIATE_TEST_SUITE_P(
    Elements, SetVisibleTest,
    testing::Values(VisibleCase{"PasswordHidden", "pw", false, "document.getElementById('pw').type",
                                "hidden"},
                    VisibleCase{"PasswordShownAsTextBox", "pw", true,
                                "document.getElementById('pw').type", "text"},
                    VisibleCase{"InputKeepsItsStyle", "box", false,
                                "document.getElementById('box').style.display", ""},
                    VisibleCase{"SpanShownAsBlock", "label", true,
                                "document.getElementById('label').style.display", "block"},
                    VisibleCase{"InlineDivHidden", "block", false,
                                "document.getElementById('block').style.display", "none"}),
    [](const auto& info) { return std::string(info.param.name); });

// Hiding a password field and showing it again leaves a text field, so the password type is not
// restored.
TEST_F(ElementTest, HiddenPasswordComesBackAsTextBox) {
    load(QStringLiteral("elements.html"));
    ASSERT_TRUE(page.setVisible(byId("pw"), false));
    ASSERT_TRUE(page.setVisible(byId("pw"), true));
    EXPECT_EQ(evaluate("document.getElementById('pw').type"), "text");
}

TEST_F(ElementTest, DocumentPropertyReadsMemberWithArgument) {
    load(QStringLiteral("elements.html"));
    // The member name matches in any letter case and is called with the given argument. An unknown
    // or empty name gives "".
    EXPECT_EQ(page.documentProperty("queryCommandSupported", "bold"), "true");
    EXPECT_EQ(page.documentProperty("QUERYCOMMANDSUPPORTED", "bold"), "true");
    EXPECT_EQ(page.documentProperty("noSuchMember", "x"), "");
    EXPECT_EQ(page.documentProperty("", "x"), "");
}

TEST_F(ElementTest, ElementsByTagNameGivesTheCollection) {
    load(QStringLiteral("elements.html"));
    // The tag name matches in either case, and the fixture has 4 inputs. An unknown tag still
    // gives a collection, with length 0.
    EXPECT_EQ(automation::readNumber(page.elementsByTagName("input"), "length"), 4);
    EXPECT_EQ(automation::readNumber(page.elementsByTagName("INPUT"), "length"), 4);
    const AutomationObject none = page.elementsByTagName("nosuchtag");
    EXPECT_FALSE(none.isEmpty());
    EXPECT_EQ(automation::readNumber(none, "length"), 0);
}

// A member that holds NaN (an empty number field's valueAsNumber): read as a
// value it is NaN, read as a number it is the empty value (NaN does not
// convert), whichever backend carries the answer.
TEST_F(ElementTest, ANaNMemberReadsTheSameOnEveryBackend) {
    load(QStringLiteral("elements.html"));
    // The comma expression makes the evaluation return 'added', confirming that the insert ran
    // before the field is looked up.
    ASSERT_EQ(evaluate("document.body.insertAdjacentHTML('beforeend', "
                       "'<input type=number id=empty-number>'), 'added'"),
              "added");
    const AutomationObject field = byId("empty-number");
    ASSERT_FALSE(field.isEmpty());
    const automation::AutomationValue value = automation::readValue(field, "valueAsNumber");
    // The value's storage holds one of several types. get_if returns null unless a double was
    // read.
    const double* number = std::get_if<double>(&value.storage());
    ASSERT_NE(number, nullptr) << "not read as a number";
    EXPECT_TRUE(std::isnan(*number));
    // readNumber cannot convert NaN and gives the empty value, which compares equal to 0.0.
    EXPECT_EQ(automation::readNumber(field, "valueAsNumber"), 0.0);
}

}  // namespace
