// The lookup rulebook (page/lookup_rules.h): the element lookup answers
// codes of kinds 0 and 1 as the engine that stored scripts were written for
// did, through setValue, clickLink and clickButton alike, and lookup::count
// tells how many elements answer to a code under the very rule that the
// operations use.
#include "page/lookup_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/page/page_fixture.h"

namespace {

using page::lookup::Operation;
using test_support::Walk;

// On tests/fixtures/page/lookups.html, in document order: onlyId (id solo),
// onlyName (name lonely), namedFirst (name clash), idAfter (id clash),
// idFirst (id twin), namedAfter (name twin), quoted (id say "hi"\).
struct LookupCase {
    const char* name;
    std::string code;
    std::int32_t codeKind;
    std::string found;  // data-label of the element found; empty: none
    int count;          // lookup::count with the code and kind
};

void PrintTo(const LookupCase& row, std::ostream* out) { *out << row.name; }

// Kind 0 ("by id"): the element with that id, else the first whose name is
// the code. Kind 1 ("by name"): the first element whose name or id is the
// code, in document order. (The page's getElementsByName alone would miss
// an id with kind 1, and getElementById a name with kind 0.)
const LookupCase kLookupCases[] = {
    {"OnlyIdById", "solo", 0, "onlyId", 1},
    {"OnlyIdByName", "solo", 1, "onlyId", 1},
    {"OnlyNameById", "lonely", 0, "onlyName", 1},
    {"OnlyNameByName", "lonely", 1, "onlyName", 1},
    {"NameBeforeIdById", "clash", 0, "idAfter", 1},
    {"NameBeforeIdByName", "clash", 1, "namedFirst", 2},
    {"IdBeforeNameById", "twin", 0, "idFirst", 1},
    {"IdBeforeNameByName", "twin", 1, "idFirst", 2},
    {"QuotesAndBackslash", R"(say "hi"\)", 1, "quoted", 1},
    {"MissingById", "nowhere", 0, "", 0},
    {"MissingByName", "nowhere", 1, "", 0},
    {"EmptyCodeById", "", 0, "", 0},
    {"EmptyCodeByName", "", 1, "", 0},
};

enum class How { SetValue, ClickLink, ClickButton };

const char* howName(How how) {
    switch (how) {
        case How::SetValue:
            return "SetValue";
        case How::ClickLink:
            return "ClickLink";
        case How::ClickButton:
            return "ClickButton";
    }
    return "";
}

Operation operationOf(How how) {
    return how == How::ClickLink     ? Operation::ClickLink
           : how == How::ClickButton ? Operation::ClickButton
                                     : Operation::FindElement;
}

class LookupTest
    : public test_support::PageTest,
      public testing::WithParamInterface<std::tuple<LookupCase, How, test_support::Walk>> {
protected:
    // The labels of the inputs whose value is `value`, each followed by ';'.
    std::string labelsWithValue(const std::string& value) {
        return evaluate(("[...document.querySelectorAll('input')].filter(e => e.value === '" +
                         value + "').map(e => e.dataset.label + ';').join('')")
                            .c_str());
    }
};

TEST_P(LookupTest, FindsAsTheOldEngineFound) {
    const auto& [row, how, walk] = GetParam();
    load(QStringLiteral("lookups.html"));
    page::WebPage& subject = this->subject(walk);
    const std::string found = row.found.empty() ? "" : row.found + ";";
    switch (how) {
        case How::SetValue:
            EXPECT_EQ(subject.setValue(row.code, row.codeKind, "filled"), !row.found.empty());
            EXPECT_EQ(labelsWithValue("filled"), found);
            EXPECT_EQ(subject.getValue(row.code, row.codeKind), row.found.empty() ? "" : "filled");
            break;
        case How::ClickLink:
            EXPECT_EQ(subject.clickLink(row.code, row.codeKind), !row.found.empty());
            EXPECT_EQ(log(), found);
            break;
        case How::ClickButton:
            EXPECT_EQ(subject.clickButton(row.code, row.codeKind), !row.found.empty());
            EXPECT_EQ(log(), found);
            break;
    }
    EXPECT_EQ(page::lookup::count(subject.document, operationOf(how), row.code, row.codeKind),
              row.count);
}

INSTANTIATE_TEST_SUITE_P(IdsAndNames, LookupTest,
                         testing::Combine(testing::ValuesIn(kLookupCases),
                                          testing::Values(How::SetValue, How::ClickLink,
                                                          How::ClickButton),
                                          testing::Values(Walk::InPage, Walk::OneByOne)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    howName(std::get<1>(info.param)) + "_" +
                                    test_support::walkName(std::get<2>(info.param));
                         });

// What lookup::count says for the walks, against what the click finds with
// the same code: a count of 0 where nothing is clicked, and the fallback to
// buttons of newer markup counted only where no input matches.
struct CountCase {
    const char* name;
    const char* fixture;
    Operation operation;
    std::string code;
    std::int32_t codeKind;
    bool exact;
    std::optional<int> count;
    std::string clicked;  // the ids clicked, each followed by ';'
};

void PrintTo(const CountCase& row, std::ostream* out) { *out << row.name; }

const CountCase kCountCases[] = {
    {"ButtonElementOnly", "buttons.html", Operation::ClickButton, "Log In", 3, false, 1, "logIn;"},
    {"RoleButton", "buttons.html", Operation::ClickButton, "save", 3, false, 1, "saveSpan;"},
    // Two elements hold "Search"; the input wins and the <button> is not
    // counted, as it is never reached.
    {"InputBeforeFallback", "buttons.html", Operation::ClickButton, "Search", 3, false, 1,
     "searchInput;"},
    {"NoButton", "buttons.html", Operation::ClickButton, "Cancel", 3, false, 0, ""},
    {"RoleButtonImage", "buttons.html", Operation::ClickButton, "go.png", 4, false, 1, "goImage;"},
    {"PositionCountsInputsOnly", "buttons.html", Operation::ClickButton, "2", 2, false, 0, ""},
    {"TwoLinksSameText", "clicks.html", Operation::ClickLink, "Login page", 3, true, 2, "login1;"},
    {"LinkAddress", "clicks.html", Operation::ClickLink, "example.test", 4, false, 2, "login1;"},
    {"LinkPosition", "clicks.html", Operation::ClickLink, "8", 2, false, 1, "blank;"},
    {"KindFiveCountsNothing", "clicks.html", Operation::ClickLink, "home", 5, false, std::nullopt,
     ""},
};

class CountTest : public test_support::PageTest,
                  public testing::WithParamInterface<std::tuple<CountCase, Walk>> {};

TEST_P(CountTest, CountsWhatTheClickChoosesFrom) {
    const auto& [row, walk] = GetParam();
    load(QString::fromLatin1(row.fixture));
    page::WebPage& subject = this->subject(walk);
    const long before = liveObjects();
    EXPECT_EQ(
        page::lookup::count(subject.document, row.operation, row.code, row.codeKind, row.exact),
        row.count);
    EXPECT_EQ(liveObjects(), before);
    const bool clicked = row.operation == Operation::ClickLink
                             ? subject.clickLink(row.code, row.codeKind, row.exact)
                             : subject.clickButton(row.code, row.codeKind, row.exact);
    EXPECT_EQ(clicked, !row.clicked.empty());
    EXPECT_EQ(log(), row.clicked);
}

INSTANTIATE_TEST_SUITE_P(Walks, CountTest,
                         testing::Combine(testing::ValuesIn(kCountCases),
                                          testing::Values(Walk::InPage, Walk::OneByOne)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    test_support::walkName(std::get<1>(info.param));
                         });

// Which operation an element calls for, from its tag, type and role.
TEST(OperationForTest, LinksButtonsAndEverythingElse) {
    using page::lookup::operationFor;
    EXPECT_EQ(operationFor("A", "", ""), Operation::ClickLink);
    for (const char* type : {"submit", "BUTTON", "reset", "Image"})
        EXPECT_EQ(operationFor("input", type, ""), Operation::ClickButton) << type;
    EXPECT_EQ(operationFor("button", "", ""), Operation::ClickButton);
    EXPECT_EQ(operationFor("span", "", "Button"), Operation::ClickButton);
    // An input is what its type makes it, whatever role it claims.
    EXPECT_EQ(operationFor("input", "text", "button"), Operation::FindElement);
    EXPECT_EQ(operationFor("textarea", "", ""), Operation::FindElement);
    EXPECT_EQ(operationFor("div", "", ""), Operation::FindElement);
}

// rankCodes: every code with which the operation finds the element first,
// best first (a made-up id after a text and an address, a position last),
// and none that another element answers to first.
struct RankCase {
    const char* name;
    const char* id;  // the element ranked, by its id
    Operation operation;
    // The codes and kinds expected, best first; "@" stands for the page's
    // address up to its folder.
    std::vector<std::pair<std::string, std::int32_t>> codes;
};

void PrintTo(const RankCase& row, std::ostream* out) { *out << row.name; }

const RankCase kRankCases[] = {
    {"LinkWithId",
     "help",
     Operation::ClickLink,
     {{"help", 0}, {"Help", 3}, {"@help.html", 4}, {"1", 2}}},
    // The text is an earlier link's too: only its id, address and position.
    {"TextTakenEarlier",
     "secondMore",
     Operation::ClickLink,
     {{"secondMore", 0}, {"@b.html", 4}, {"3", 2}}},
    {"FieldIdAndName", "user", Operation::FindElement, {{"user", 0}, {"username", 1}}},
    // Its name finds an earlier field first.
    {"NameTakenEarlier", "later", Operation::FindElement, {{"later", 0}}},
    {"GeneratedIdButton",
     "ember4821937",
     Operation::ClickButton,
     {{"Continue", 3}, {"ember4821937", 0}}},
    {"GeneratedIdSubmit",
     "x9f3a1c7be2",
     Operation::ClickButton,
     {{"Go", 3}, {"x9f3a1c7be2", 0}, {"1", 2}}},
    {"GeneratedIdOnly", "a1b2c3d4e5f6", Operation::FindElement, {{"a1b2c3d4e5f6", 0}}},
};

class RankTest : public test_support::PageTest, public testing::WithParamInterface<RankCase> {};

TEST_P(RankTest, ListsTheCodesThatFindTheElementFirst) {
    const RankCase& row = GetParam();
    load(QStringLiteral("ranking.html"));
    const std::string address = evaluate("location.href");
    const std::string folder = address.substr(0, address.rfind('/') + 1);
    const auto ranked = page::lookup::rankCodes(page.document, byId(row.id), row.operation);
    std::vector<std::pair<std::string, std::int32_t>> codes;
    for (const auto& code : ranked) {
        codes.emplace_back(code.code, code.codeKind);
        EXPECT_EQ(code.count, 1) << code.code;
        // Proven: the operation's own lookup takes this very element.
        const automation::AutomationObject found =
            page::lookup::find(page.document, row.operation, code.code, code.codeKind);
        EXPECT_EQ(automation::readText(found, "id"), row.id) << code.code;
    }
    std::vector<std::pair<std::string, std::int32_t>> expected = row.codes;
    for (auto& [code, kind] : expected)
        if (code.starts_with('@')) code = folder + code.substr(1);
    EXPECT_EQ(codes, expected);
}

INSTANTIATE_TEST_SUITE_P(Elements, RankTest, testing::ValuesIn(kRankCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RankTest, AnElementOfAnotherDocumentHasNoCode) {
    load(QStringLiteral("ranking.html"));
    const automation::AutomationObject frame = byId("frame");
    const automation::AutomationObject inner =
        automation::callForObject(automation::readObject(frame, "contentDocument"),
                                  "getElementById", {std::string("inFrame")});
    ASSERT_FALSE(inner.isEmpty());
    EXPECT_TRUE(page::lookup::rankCodes(page.document, inner, Operation::FindElement).empty());
    EXPECT_TRUE(page::lookup::rankCodes(page.document, {}, Operation::FindElement).empty());
}

TEST(LooksGeneratedTest, LongRunsOfDigitsOrMixedHex) {
    for (const char* id : {"ember4821937", "a1b2c3d4e5f6", "x9f3a1c7be2", "id12345"})
        EXPECT_TRUE(page::lookup::looksGenerated(id)) << id;
    for (const char* id : {"user", "field2", "deadbeef", "box1234", ""})
        EXPECT_FALSE(page::lookup::looksGenerated(id)) << id;
}

}  // namespace
