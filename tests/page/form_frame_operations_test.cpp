// Frames (tests/fixtures/page/frames.html: Main, side and a frame of another
// origin) and forms (forms.html, submitted for real to the fixture server).
#include <gtest/gtest.h>

#include <QTest>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/page/code_rows.h"
#include "tests/page/page_fixture.h"

namespace {

using automation::AutomationObject;
using automation::readText;

using FrameTest = test_support::PageTest;

// One frame lookup row. found says whether an object comes back, and frameName is the name read
// from it.
struct FrameCase {
    const char* name;
    std::string code;
    std::int32_t codeKind;
    bool found;
    std::string frameName;  // "" for the frame of another origin, whose name is hidden
};

void PrintTo(const FrameCase& row, std::ostream* out) { *out << row.name; }

using test_support::Walk;

// Names each generated test after the row and the walk mode joined by "_", for example
// "PositionFirst_InPage".
template <typename Row>
std::string rowName(const testing::TestParamInfo<std::tuple<Row, Walk>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" +
           test_support::walkName(std::get<1>(info.param));
}

// Each frame, form and submit row runs in both walk modes.
const auto kModes = testing::Values(Walk::InPage, Walk::OneByOne);

class FindFrameTest : public test_support::PageTest,
                      public testing::WithParamInterface<std::tuple<FrameCase, Walk>> {};

TEST_P(FindFrameTest, FindsByLowerCasedNameIdOrPosition) {
    const auto& [row, walk] = GetParam();
    load(QStringLiteral("frames.html"));
    // Taken after loading, so only the lookup below is measured for objects left alive.
    const long before = liveObjects();
    {
        const AutomationObject frame = subject(walk).findFrame(row.code, row.codeKind);
        // Without a match, the empty frame reads "" for name, so the name check also holds for
        // rows that find nothing.
        EXPECT_EQ(!frame.isEmpty(), row.found);
        EXPECT_EQ(readText(frame, "name"), row.frameName);
    }
    EXPECT_EQ(liveObjects(), before);
}

// Frames in order: Main (id mainFrame), side (id Side_Frame), then one of
// another origin (id foreignFrame) whose name and id cannot be read.
const std::vector<FrameCase> kFrameCases = code_rows::withSharedRows(
    std::vector<FrameCase>{
        {"NameInCapitals", "MAIN", 0, true, "Main"},
        {"NameInSmallLetters", "main", 0, true, "Main"},
        {"IdOtherCase", "side_frame", 1, true, "side"},
        {"IdInCapitals", "MAINFRAME", 1, true, "Main"},
        {"ForeignNameUnreachable", "foreign", 0, false, ""},
        {"ForeignIdUnreachable", "foreignFrame", 1, false, ""},
        {"EmptyNameMatchesUnreadable", "", 0, true, ""},
        {"PositionFirst", "1", 2, true, "Main"},
        {"PositionOfForeign", "3", 2, true, ""},
        {"KindThree", "main", 3, false, ""},
        {"KindFour", "main", 4, false, ""},
    },
    3, "main", [](const code_rows::CodeRow& shared) {
        // A shared row counts as found only when it finds the second frame, side, whose name is
        // then expected. Every other outcome expects no frame.
        const bool found = shared.finds == code_rows::Finds::Second;
        return FrameCase{shared.name, shared.code, shared.codeKind, found, found ? "side" : ""};
    });

INSTANTIATE_TEST_SUITE_P(Codes, FindFrameTest,
                         testing::Combine(testing::ValuesIn(kFrameCases), kModes),
                         rowName<FrameCase>);

TEST_F(FrameTest, CountsFrames) {
    load(QStringLiteral("frames.html"));
    // All three frames count, including the one of another origin. forms.html has none.
    EXPECT_EQ(page.frameCount(), 3);
    load(QStringLiteral("forms.html"));
    EXPECT_EQ(page.frameCount(), 0);
}

TEST_F(FrameTest, FrameElementIsTheHost) {
    load(QStringLiteral("frames.html"));
    EXPECT_EQ(readText(page.frameElement("SIDE", 0), "id"), "Side_Frame");
    // Kind 2 counts from 1: position 1 is the host of the frame named Main.
    EXPECT_EQ(readText(page.frameElement("1", 2), "id"), "mainFrame");
    EXPECT_TRUE(page.frameElement("nothing", 0).isEmpty());
    // The host of a frame of another origin is not shown to this page.
    EXPECT_TRUE(page.frameElement("3", 2).isEmpty());
}

TEST_F(FrameTest, FoundFrameIsThatFramesWindow) {
    load(QStringLiteral("frames.html"));
    const AutomationObject frame = page.findFrame("side", 0);
    // The found frame is a window, so its document can be read and searched like the page's own.
    const AutomationObject document = automation::readObject(frame, "document");
    const AutomationObject where =
        automation::callForObject(document, "getElementById", {std::string("where")});
    EXPECT_EQ(readText(where, "textContent"), "side");
}

struct FormCase {
    const char* name;
    std::string code;
    std::int32_t codeKind;
    std::string formId;  // empty: no form
};

void PrintTo(const FormCase& row, std::ostream* out) { *out << row.name; }

class FindFormTest : public test_support::PageTest,
                     public testing::WithParamInterface<std::tuple<FormCase, Walk>> {};

TEST_P(FindFormTest, FindsByExactNameIdOrPosition) {
    const auto& [row, walk] = GetParam();
    load(QStringLiteral("forms.html"));
    const long before = liveObjects();
    {
        const AutomationObject form = subject(walk).findForm(row.code, row.codeKind);
        EXPECT_EQ(form.isEmpty(), row.formId.empty());
        EXPECT_EQ(readText(form, "id"), row.formId);
    }
    EXPECT_EQ(liveObjects(), before);
}

// Forms in order: search (id searchForm), login (id loginForm), login again
// (id loginAgain), and one without a name (id unnamed). Unlike frames, names
// and ids match with their letter case.
const std::vector<FormCase> kFormCases = code_rows::withSharedRows(
    std::vector<FormCase>{
        {"SameNameFirstWins", "login", 0, "loginForm"},
        {"NameIsCaseSensitive", "LOGIN", 0, ""},
        {"Id", "loginAgain", 1, "loginAgain"},
        {"IdIsCaseSensitive", "LOGINFORM", 1, ""},
        {"EmptyNameMatchesUnnamed", "", 0, "unnamed"},
        {"PositionFirst", "1", 2, "searchForm"},
        {"PositionLast", "4", 2, "unnamed"},
        {"KindThree", "login", 3, ""},
        {"KindFour", "login", 4, ""},
    },
    4, "login", [](const code_rows::CodeRow& shared) {
        // A shared row maps to a form only when it finds the second form, loginForm. Otherwise no
        // form is expected.
        return FormCase{shared.name, shared.code, shared.codeKind,
                        shared.finds == code_rows::Finds::Second ? "loginForm" : ""};
    });

INSTANTIATE_TEST_SUITE_P(Codes, FindFormTest,
                         testing::Combine(testing::ValuesIn(kFormCases), kModes),
                         rowName<FormCase>);

struct SubmitCase {
    const char* name;
    std::string code;
    std::int32_t codeKind;
    // What the server receives; nothing when no form is submitted.
    std::optional<test_support::FixtureServer::Request> received;
};

void PrintTo(const SubmitCase& row, std::ostream* out) { *out << row.name; }

class SubmitFormTest : public test_support::PageTest,
                       public testing::WithParamInterface<std::tuple<SubmitCase, Walk>> {};

TEST_P(SubmitFormTest, SubmitsForReal) {
    const auto& [row, walk] = GetParam();
    load(QStringLiteral("forms.html"));
    const long before = liveObjects();
    // submitForm returns true exactly when a form is found, and then the server must receive a
    // request.
    EXPECT_EQ(subject(walk).submitForm(row.code, row.codeKind), row.received.has_value());
    EXPECT_EQ(liveObjects(), before);
    if (row.received) {
        const auto request = server().waitForRequest("/submit");
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->method, row.received->method);
        EXPECT_EQ(request->target, row.received->target);
        EXPECT_EQ(request->body, row.received->body);
    } else {
        // When no form is found, the page stays on forms.html, and no request to /submit reached
        // the server.
        EXPECT_EQ(evaluate("document.title"), "Forms");
        for (const auto& request : server().requests()) {
            EXPECT_FALSE(request.target.startsWith("/submit")) << request.target.constData();
        }
    }
}

// Position 1 is the search form. It submits by GET, so its field travels in the query and the body
// is empty. Position 5 is past the four forms and submits nothing.
INSTANTIATE_TEST_SUITE_P(
    Codes, SubmitFormTest,
    testing::Combine(
        testing::Values(
            SubmitCase{"FirstOfSameName", "login", 0, {{"POST", "/submit/login", "user=alice"}}},
            SubmitCase{"ById", "loginAgain", 1, {{"POST", "/submit/login-again", "user=bob"}}},
            SubmitCase{"ByPosition", "1", 2, {{"GET", "/submit/search?q=first", ""}}},
            SubmitCase{"NameOtherCase", "LOGIN", 0, std::nullopt},
            SubmitCase{"PositionPastEnd", "5", 2, std::nullopt},
            SubmitCase{"KindThree", "login", 3, std::nullopt}),
        kModes),
    rowName<SubmitCase>);

}  // namespace
