// Clicking links and button-like inputs by name, id, position, text and
// address, on tests/fixtures/page/clicks.html. Every row runs twice: with the
// walk read in the page, and through a model that runs no script, where the
// walk goes one candidate at a time.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/page/code_rows.h"
#include "tests/page/no_script_object.h"
#include "tests/page/page_fixture.h"

namespace {

enum class Target { Link, Button };

struct ClickCase {
    const char* name;
    Target target;
    std::string code;
    std::int32_t codeKind;
    bool exact;
    bool clicked;
    std::string log;  // the ids clicked, each followed by ';'
};

void PrintTo(const ClickCase& row, std::ostream* out) { *out << row.name; }

class ClickTest : public test_support::PageTest,
                  public testing::WithParamInterface<std::tuple<ClickCase, bool>> {};

TEST_P(ClickTest, ClicksFirstMatch) {
    const auto& [row, oneByOne] = GetParam();
    load(QStringLiteral("clicks.html"));
    page::WebPage* subject = &page;
    page::WebPage plain;
    if (oneByOne) {
        const automation::AutomationObject document =
            test_support::NoScriptObject::wrap(page.document);
        plain.attach(&document);
        subject = &plain;
    }
    const long before = liveObjects();
    const bool result = row.target == Target::Link
                            ? subject->clickLink(row.code, row.codeKind, row.exact)
                            : subject->clickButton(row.code, row.codeKind, row.exact);
    EXPECT_EQ(result, row.clicked);
    EXPECT_EQ(liveObjects(), before);
    EXPECT_EQ(log(), row.log);
}

// A table's own rows and the shared ones (tests/page/code_rows.h), for a
// page with `count` candidates by position, where `known` is found by id and
// the candidate at position 2 logs `second`.
std::vector<ClickCase> withSharedRows(Target target, int count, const char* known,
                                      const char* second, std::vector<ClickCase> rows) {
    return code_rows::withSharedRows(
        std::move(rows), count, known, [&](const code_rows::CodeRow& shared) {
            const bool found = shared.finds == code_rows::Finds::Second;
            return ClickCase{shared.name, target, shared.code,        shared.codeKind,
                             false,       found,  found ? second : ""};
        });
}

// Links in document order: home (Home), login1 and login2 (both "Login
// page"), exactLogin (login), chinese (点击登录), wide (价格１２３), emoji
// (Go 😀 now), blank (no text).
const std::vector<ClickCase> kLinkCases = withSharedRows(
    Target::Link, 8, "home", "login1;",
    {
        {"NameKindIsIdLookup", Target::Link, "home", 0, false, true, "home;"},
        {"IdKindIsNameLookup", Target::Link, "homeLink", 1, false, true, "home;"},
        // By name also takes an id, as the old engine did (lookup_rules_test).
        {"IdKindWithIdFindsItById", Target::Link, "home", 1, false, true, "home;"},
        {"ByIdAnyTag", Target::Link, "text1", 0, false, true, "text1;"},
        {"MissingId", Target::Link, "nowhere", 0, false, false, ""},
        {"IndexFirst", Target::Link, "1", 2, false, true, "home;"},
        {"IndexSecond", Target::Link, "2", 2, false, true, "login1;"},
        {"IndexLast", Target::Link, "8", 2, false, true, "blank;"},
        {"TitleOtherCase", Target::Link, "LOGIN", 3, false, true, "login1;"},
        {"TitleExactCase", Target::Link, "login", 3, true, true, "exactLogin;"},
        {"TitleExactOtherCaseMisses", Target::Link, "LOGIN PAGE", 3, true, false, ""},
        {"TitleSameTextFirstWins", Target::Link, "Login page", 3, true, true, "login1;"},
        {"TitleChinese", Target::Link, "登录", 3, false, true, "chinese;"},
        {"TitleFullWidth", Target::Link, "１２３", 3, false, true, "wide;"},
        {"TitleFullWidthIsNotAscii", Target::Link, "123", 3, false, false, ""},
        {"TitleEmoji", Target::Link, "😀", 3, false, true, "emoji;"},
        {"TitleEmptyContained", Target::Link, "", 3, false, true, "home;"},
        {"TitleEmptyExact", Target::Link, "", 3, true, true, "blank;"},
        {"AddressContained", Target::Link, "LOGIN?SECOND", 4, false, true, "login2;"},
        {"AddressExactNeedsWholeHref", Target::Link, "login?second", 4, true, false, ""},
    });

// Inputs in document order: text1 (text, "Login"), check1 (checkbox), then
// the button-like ones submit1 (type="Submit", "Login now"), plain (button,
// no value), image1 (IMAGE, pics/first.png), then textWithSrc (text with a
// src), then image2 (pics/second.png), reset1 ("Clear"), submit2 ("Login
// now"); the <button> tagButton ("Login") is a candidate for a title only
// when no input matches.
const std::vector<ClickCase> kButtonCases = withSharedRows(
    Target::Button, 6, "text1", "plain;",
    {
        {"NameKindIsIdLookup", Target::Button, "text1", 0, false, true, "text1;"},
        {"IdKindIsNameLookup", Target::Button, "text1", 1, false, true, "text1;"},
        {"TagButtonById", Target::Button, "tagButton", 0, false, true, "tagButton;"},
        {"MissingId", Target::Button, "nowhere", 0, false, false, ""},
        {"IndexSkipsTextAndCheckBox", Target::Button, "1", 2, false, true, "submit1;"},
        {"IndexSecond", Target::Button, "2", 2, false, true, "plain;"},
        {"IndexImageCounts", Target::Button, "3", 2, false, true, "image1;"},
        {"IndexSkipsTextWithSrc", Target::Button, "4", 2, false, true, "image2;"},
        {"IndexLast", Target::Button, "6", 2, false, true, "submit2;"},
        {"TitleSkipsTextBoxAndButtonTag", Target::Button, "login", 3, false, true, "submit1;"},
        {"TitleExact", Target::Button, "Clear", 3, true, true, "reset1;"},
        {"TitleExactOtherCaseMisses", Target::Button, "login now", 3, true, false, ""},
        {"TitleButtonTagWhenNoInputMatches", Target::Button, "Login", 3, true, true, "tagButton;"},
        {"TitleSameValueFirstWins", Target::Button, "Login now", 3, true, true, "submit1;"},
        {"TitleEmptyExact", Target::Button, "", 3, true, true, "plain;"},
        {"TitleEmptyContained", Target::Button, "", 3, false, true, "submit1;"},
        {"AddressImageOnly", Target::Button, "second.png", 4, false, true, "image2;"},
        {"AddressFirstImage", Target::Button, "PICS/", 4, false, true, "image1;"},
        {"AddressNoMatch", Target::Button, "third.png", 4, false, false, ""},
    });

std::string caseName(const testing::TestParamInfo<std::tuple<ClickCase, bool>>& info) {
    const auto& [row, oneByOne] = info.param;
    return std::string(row.name) + (oneByOne ? "_OneByOne" : "_InPage");
}

INSTANTIATE_TEST_SUITE_P(Links, ClickTest,
                         testing::Combine(testing::ValuesIn(kLinkCases), testing::Bool()),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Buttons, ClickTest,
                         testing::Combine(testing::ValuesIn(kButtonCases), testing::Bool()),
                         caseName);

// Buttons of newer markup (tests/fixtures/page/buttons.html): when no
// button-like input matches a title or an address, <button> elements and
// other elements with role="button" are tried in document order, their
// visible text as the title; an index still counts inputs only.
struct ButtonCase {
    const char* name;
    std::string code;
    std::int32_t codeKind;
    bool exact;
    std::string log;  // the ids clicked, each followed by ';'; empty: nothing
};

void PrintTo(const ButtonCase& row, std::ostream* out) { *out << row.name; }

class ModernButtonTest
    : public test_support::PageTest,
      public testing::WithParamInterface<std::tuple<ButtonCase, test_support::Walk>> {};

TEST_P(ModernButtonTest, FallsBackOnlyWhereNoInputMatches) {
    const auto& [row, walk] = GetParam();
    load(QStringLiteral("buttons.html"));
    const long before = liveObjects();
    EXPECT_EQ(subject(walk).clickButton(row.code, row.codeKind, row.exact), !row.log.empty());
    EXPECT_EQ(liveObjects(), before);
    EXPECT_EQ(log(), row.log);
}

// In document order: userBox (text input "Log In"), logIn (<button> "Log
// In"), saveSpan (role=button "Save"), searchInput (submit "Search"),
// searchButton (<button> "Search"), previewInput (text input with
// role=button, "Preview"), goImage (<img role=button src=pics/go.png>),
// imageButton (<button> holding an image pics/inside.png).
const ButtonCase kModernButtonCases[] = {
    {"TitleFindsButtonElement", "Log In", 3, false, "logIn;"},
    {"ExactTitleFindsButtonElement", "Log In", 3, true, "logIn;"},
    {"TitleFindsRoleButton", "save", 3, false, "saveSpan;"},
    {"MatchingInputStillWins", "Search", 3, false, "searchInput;"},
    {"InputWithRoleIsNoFallback", "Preview", 3, false, ""},
    {"NoTitleAnywhere", "Cancel", 3, false, ""},
    {"AddressFindsRoleButtonImage", "go.png", 4, false, "goImage;"},
    {"AddressOfImageInsideButtonMisses", "inside.png", 4, false, ""},
    {"IndexCountsInputsOnly", "1", 2, false, "searchInput;"},
    {"IndexPastTheInputs", "2", 2, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, ModernButtonTest,
                         testing::Combine(testing::ValuesIn(kModernButtonCases),
                                          testing::Values(test_support::Walk::InPage,
                                                          test_support::Walk::OneByOne)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    test_support::walkName(std::get<1>(info.param));
                         });

// A title is compared with the text a link or button shows (innerText), which
// style and markup may make differ from its source text: letters changed in
// case, some into more letters ("ß" upper-cased is "SS"), line breaks added,
// blanks collapsed, parts hidden. An address is compared as resolved against
// the base address, which may differ from the attribute: the base in front,
// a host rewritten, characters escaped (tests/fixtures/page/rendered.html).
// Every row clicks the element the shown text or resolved address decides,
// whatever the source says.
struct RenderedCase {
    const char* name;
    Target target;
    std::string code;
    std::int32_t codeKind;
    bool exact;
    std::string log;  // the ids clicked, each followed by ';'; empty: nothing
};

void PrintTo(const RenderedCase& row, std::ostream* out) { *out << row.name; }

class RenderedTextTest
    : public test_support::PageTest,
      public testing::WithParamInterface<std::tuple<RenderedCase, test_support::Walk>> {};

TEST_P(RenderedTextTest, ComparesTheShownText) {
    const auto& [row, walk] = GetParam();
    load(QStringLiteral("rendered.html"));
    const long before = liveObjects();
    page::WebPage& driven = subject(walk);
    const bool clicked = row.target == Target::Link
                             ? driven.clickLink(row.code, row.codeKind, row.exact)
                             : driven.clickButton(row.code, row.codeKind, row.exact);
    EXPECT_EQ(clicked, !row.log.empty());
    EXPECT_EQ(liveObjects(), before);
    EXPECT_EQ(log(), row.log);
}

const RenderedCase kRenderedCases[] = {
    {"UpperCasedByStyle", Target::Link, "SHOUT HERE", 3, true, "upper;"},
    {"SourceCaseIsNotShown", Target::Link, "shout here", 3, true, ""},
    {"LowerCasedByStyle", Target::Link, "quiet one", 3, true, "lower;"},
    {"CapitalisedByStyle", Target::Link, "Each Word", 3, true, "capital;"},
    {"SharpSUpperCasedIsTwoLetters", Target::Link, "STRASSE", 3, true, "sharp;"},
    {"LigatureUpperCasedIsTwoLetters", Target::Link, "FINE", 3, false, "ligature;"},
    {"TurkishDottedCapitalLowerCased", Target::Link, "izmir", 3, true, "dotted;"},
    {"KelvinSignLowerCased", Target::Link, "300 k", 3, true, "kelvin;"},
    {"LineBreakOfBr", Target::Link, "first\nsecond", 3, true, "lines;"},
    {"LineBreakBetweenBlocks", Target::Link, "top\nbottom", 3, true, "blocks;"},
    {"BlanksCollapsed", Target::Link, "wide gap here", 3, true, "spaced;"},
    {"DisplayNoneLeftOut", Target::Link, "password", 3, true, "hidden;"},
    {"VisibilityHiddenLeftOut", Target::Link, "opendoor", 3, true, "invisible;"},
    {"HiddenSourceTextIsNotShown", Target::Link, "ghost", 3, false, "ghostTown;"},
    // Only A to Z fold: "ß" never stands for "ss" in the comparison itself.
    {"FoldingThatChangesLengthIsNoMatch", Target::Link, "MASSE", 3, false, "sharpSpelled;"},
    {"ButtonElementUpperCasedByStyle", Target::Button, "GO AHEAD", 3, true, "goButton;"},
    {"AddressSpansTheBase", Target::Link, "DIR/NEXT/PAGE", 4, false, "relative;"},
    {"AddressWholeOnceResolved", Target::Link, "https://base.example/dir/next/page.html", 4, true,
     "relative;"},
    {"AddressWithRewrittenHost", Target::Link, "//127.0.0.1/x", 4, false, "numericHost;"},
    {"AddressEscaped", Target::Link, "with%20space", 4, false, "encoded;"},
    {"AddressBackslashIsSlash", Target::Link, "back/slash", 4, false, "backslash;"},
    {"AttributeTextIsNotTheAddress", Target::Link, "back\\slash", 4, false, ""},
    {"ImageAddressSpansTheBase", Target::Button, "dir/pics/go", 4, false, "imageRelative;"},
};

INSTANTIATE_TEST_SUITE_P(Rows, RenderedTextTest,
                         testing::Combine(testing::ValuesIn(kRenderedCases),
                                          testing::Values(test_support::Walk::InPage,
                                                          test_support::Walk::OneByOne)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    test_support::walkName(std::get<1>(info.param));
                         });

// The same comparison of resolved addresses where the walk reads thousands
// of links at once (tests/fixtures/page/many_addresses.html): the page may
// then tell from the attributes which links can hold the code, and must
// still click every link whose address holds it once resolved, and the
// first of them.
class ManyAddressesTest : public test_support::PageTest,
                          public testing::WithParamInterface<RenderedCase> {};

TEST_P(ManyAddressesTest, ClicksTheFirstResolvedMatch) {
    if (onView()) GTEST_SKIP() << "the view's backend reads one link at a time";
    const RenderedCase& row = GetParam();
    load(QStringLiteral("many_addresses.html"));
    const long before = liveObjects();
    EXPECT_EQ(page.clickLink(row.code, row.codeKind, row.exact), !row.log.empty());
    EXPECT_EQ(liveObjects(), before);
    EXPECT_EQ(log(), row.log);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ManyAddressesTest,
    testing::Values(
        RenderedCase{"TabTakenOut", Target::Link, "zqvk", 4, false, "tab;"},
        RenderedCase{"LineBreakTakenOut", Target::Link, "ZQWK", 4, false, "lineBreak;"},
        RenderedCase{"CodeRunsIntoTheBaseBeforeFragment", Target::Link, "r/#zf", 4, false,
                     "fragment;"},
        RenderedCase{"CodeRunsIntoTheBaseDirectory", Target::Link, "r/zp.html", 4, false,
                     "relative;"},
        RenderedCase{"CodeRunsIntoTheBaseHost", Target::Link, "xample/zo", 4, false, "rooted;"},
        RenderedCase{"CodeRunsIntoTheBaseBeforeQuery", Target::Link, "/?zq", 4, false, "query;"},
        RenderedCase{"WholeAddressOnceResolved", Target::Link, "https://base.example/dir/zqvk.html",
                     4, true, "tab;"},
        RenderedCase{"DotSegmentTakenOut", Target::Link, "zq/zv", 4, false, "dotSegment;"},
        RenderedCase{"EscapedDotSegmentTakenOut", Target::Link, "zq/zw", 4, false,
                     "escapedDotSegment;"},
        RenderedCase{"BackslashIsSlash", Target::Link, "zb/zc", 4, false, "backslash;"},
        RenderedCase{"HostRewritten", Target::Link, ".0.0.1/zh", 4, false, "numericHost;"},
        RenderedCase{"DefaultPortLeftOut", Target::Link, "zz.example/zport", 4, false,
                     "defaultPort;"},
        // An escape of a character that is not ASCII ("é" is "%C3%A9"):
        // codes with "%" or starting with a hexadecimal digit meet it.
        RenderedCase{"CodeWithAnEscape", Target::Link, "z%C3%a9", 4, false, "escaped;"},
        RenderedCase{"CodeStartingInAnEscape", Target::Link, "A9", 4, false, "escaped;"},
        // From its "#" on a code meets only the fragment: what resolving
        // does in front of it does not matter, a tab taken out there does.
        RenderedCase{"TabTakenOutOfTheFragment", Target::Link, "#ztab", 4, false, "fragmentTab;"},
        RenderedCase{"SpaceEscapedInTheFragment", Target::Link, "#zs%20p", 4, false,
                     "fragmentSpace;"},
        RenderedCase{"HostRewrittenBeforeTheFragment", Target::Link, "127.0.0.1/zi#zj", 4, false,
                     "hostBeforeFragment;"},
        RenderedCase{"AttributeHoldsTheCode", Target::Link, "#ZLAST", 4, false, "plain;"},
        RenderedCase{"NoLinkHoldsTheCode", Target::Link, "#znone", 4, false, ""},
        // document.links would hold the area; the walk is over <a> elements.
        RenderedCase{"AreaIsNoLink", Target::Link, "#zarea", 4, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Links added behind many_addresses.html's rows, where the attributes alone
// cannot tell which link a read of every address would click: the page's
// own code answers for some links' addresses, or an element that is no
// member of the walked collection holds the code in its attribute. Each
// `script` adds a link "liar" (or "prefixed") and after it a plain link
// "real" whose attribute holds the code.
struct FilterAsideCase {
    const char* name;
    const char* script;
    const char* log;  // the ids clicked, each followed by ';'
};

void PrintTo(const FilterAsideCase& row, std::ostream* out) { *out << row.name; }

class AddressFilterAsideTest : public test_support::PageTest,
                               public testing::WithParamInterface<FilterAsideCase> {};

TEST_P(AddressFilterAsideTest, ClicksWhatReadingEveryAddressWould) {
    if (onView()) GTEST_SKIP() << "the view's backend reads one link at a time";
    load(QStringLiteral("many_addresses.html"));
    const std::string script =
        std::string(
            "(() => { const add = (element, id) => {"
            "  element.id = id; element.textContent = id;"
            "  element.addEventListener('click', (event) => {"
            "    document.getElementById('log').textContent += id + ';';"
            "    event.preventDefault(); });"
            "  document.body.insertBefore(element, document.getElementById('log')); };") +
        GetParam().script +
        "; const real = document.createElement('a');"
        " real.setAttribute('href', '#zliar'); add(real, 'real'); })()";
    evaluate(script.c_str());
    EXPECT_TRUE(page.clickLink("#zliar", 4));
    EXPECT_EQ(log(), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AddressFilterAsideTest,
    testing::Values(
        FilterAsideCase{"AddressOfItsOwn",
                        "const liar = document.createElement('a');"
                        " liar.setAttribute('href', '#zelse');"
                        " Object.defineProperty(liar, 'href', {get() {"
                        "   return 'https://base.example/#zliar'; }});"
                        " add(liar, 'liar')",
                        "liar;"},
        FilterAsideCase{"PrototypeOfItsOwn",
                        "const liar = document.createElement('a');"
                        " liar.setAttribute('href', '#zelse');"
                        " Object.setPrototypeOf(liar, Object.create(HTMLAnchorElement.prototype, "
                        "   {href: {get() { return 'https://base.example/#zliar'; }}}));"
                        " add(liar, 'liar')",
                        "liar;"},
        FilterAsideCase{"AddressGetterReplaced",
                        "const own = Object.getOwnPropertyDescriptor(HTMLAnchorElement.prototype,"
                        "   'href');"
                        " Object.defineProperty(HTMLAnchorElement.prototype, 'href', {"
                        "   configurable: true, get() { return this.id === 'liar'"
                        "     ? 'https://base.example/#zliar' : own.get.call(this); }});"
                        " const liar = document.createElement('a');"
                        " liar.setAttribute('href', '#zelse'); add(liar, 'liar')",
                        "liar;"},
        // Its local name is "a", so a query by that name finds it, but with
        // a prefix it is no member of the document's <a> elements.
        FilterAsideCase{"PrefixedNameIsNoLink",
                        "const prefixed = document.createElementNS("
                        "   'http://www.w3.org/1999/xhtml', 'x:a');"
                        " prefixed.setAttribute('href', '#zliar'); add(prefixed, 'prefixed')",
                        "real;"}),
    [](const auto& info) { return std::string(info.param.name); });

// A page whose scripts broke the built-ins that a walk could lean on still
// gets the right click: the binder uses the built-ins it captured first.
struct BrokenPageCase {
    const char* name;
    const char* breakage;  // a script the page runs before the walk
};

void PrintTo(const BrokenPageCase& row, std::ostream* out) { *out << row.name; }

class BrokenPageTest : public test_support::PageTest,
                       public testing::WithParamInterface<BrokenPageCase> {};

TEST_P(BrokenPageTest, StillGetsTheRightClick) {
    load(QStringLiteral("clicks.html"));
    evaluate(GetParam().breakage);
    EXPECT_TRUE(page.clickLink("Login page", 3, true));
    EXPECT_TRUE(page.clickButton("Clear", 3));
    EXPECT_EQ(log(), "login1;reset1;");
}

INSTANTIATE_TEST_SUITE_P(
    Breakages, BrokenPageTest,
    testing::Values(
        BrokenPageCase{"JsonLies", "JSON.stringify = () => '[\"lie\"]'; JSON.parse = () => []"},
        BrokenPageCase{"DescriptorsHidden", "Object.getOwnPropertyDescriptor = () => undefined"},
        BrokenPageCase{"DescriptorsThrow",
                       "Object.getOwnPropertyDescriptor = () => { throw new Error('no'); }"},
        BrokenPageCase{"LowerCasingBroken",
                       "String.prototype.toLowerCase = function () { return ''; }"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClickUnbound, EveryKindReturnsFalse) {
    page::WebPage unbound;
    for (std::int32_t kind : {0, 1, 2, 3, 4, 5}) {
        EXPECT_FALSE(unbound.clickLink("1", kind)) << kind;
        EXPECT_FALSE(unbound.clickButton("1", kind)) << kind;
    }
}

}  // namespace
