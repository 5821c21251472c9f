// The compatibility layer in the real browser: each row loads a small fixture
// page with the layer installed and checks one member or behaviour from inside
// the page. Late-bound rows below call the members the way the page
// operations do, by name through the binder.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>

#include "automation/automation_value.h"
#include "automation/late_bound.h"
#include "cdp/cdp_session.h"
#include "page/compatibility_layer.h"
#include "tests/page/compat_cases.h"
#include "tests/support/browser_fixture.h"

namespace {

using automation::AutomationObject;
using automation::AutomationValue;

using compat_cases::kElements;
using compat_cases::kFrames;
using compat_cases::PageCase;
using compat_cases::pageCases;

// Each test starts with the layer registered for new documents; that has to happen before any
// fixture load, and the source is checked for being non-empty so no row can pass against a bare
// page.
class CompatibilityLayer : public test_support::BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        ASSERT_TRUE(page().isOpen());
        ASSERT_FALSE(page::compatibilityLayerSource().isEmpty());
        ASSERT_TRUE(page().addScriptToNewDocuments(page::compatibilityLayerSource()));
    }

    // Wraps the text in brackets so a bare scalar such as `true` or `"two"` still parses, as a
    // one-element array; text that does not parse leaves the array empty, and `at(0)` then gives
    // an undefined value.
    static QJsonValue json(const std::string& text) {
        return QJsonDocument::fromJson(QByteArray::fromStdString("[" + text + "]")).array().at(0);
    }
};

class CompatibilityMembers : public CompatibilityLayer,
                             public testing::WithParamInterface<PageCase> {};

// The expectation is parsed before the expression runs, so a malformed `expected` fails as a bad
// expectation instead of as a mismatch.
TEST_P(CompatibilityMembers, BehaveAsTheOlderModel) {
    const PageCase& c = GetParam();
    ASSERT_FALSE(loadFixture(c.fixture).isEmpty());
    const QJsonValue expected = json(c.expected);
    ASSERT_FALSE(expected.isUndefined()) << "bad expectation " << c.expected;
    const QJsonValue got = evaluate(c.expression);
    // `got` is wrapped in an array for printing because a QJsonDocument holds only an array or an
    // object, never a scalar.
    EXPECT_EQ(got, expected)
        << c.expression << "\n gave "
        << QJsonDocument(QJsonArray{got}).toJson(QJsonDocument::Compact).toStdString();
}

// The row names become the test names, so each must be unique in `pageCases()` and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Page, CompatibilityMembers, testing::ValuesIn(pageCases()),
                         [](const testing::TestParamInfo<PageCase>& info) {
                             return info.param.name;
                         });

// ---------------------------------------------------------------------------
// The members as the page operations reach them: by name, through the binder.

TEST_F(CompatibilityLayer, FramesWalkedByLateBoundCalls) {
    // Every read below goes through the binder by member name, the way the page operations reach
    // the layer, not through page script.
    const AutomationObject document = loadFixture(kFrames);
    const AutomationObject frames = automation::readObject(document, "frames");
    EXPECT_EQ(automation::readNumber(frames, "length"), 3);
    const AutomationObject frame = automation::callForObject(frames, "item", {0.0});
    EXPECT_EQ(automation::readText(frame, "name"), "one");
    EXPECT_EQ(automation::readText(frame, "ID"), "first");
    const AutomationObject host = automation::readObject(frame, "frameElement");
    EXPECT_EQ(automation::readText(host, "tagName"), "IFRAME");
}

TEST_F(CompatibilityLayer, FireEventWithTheElementsOwnMemberAsTemplate) {
    const AutomationObject document = loadFixture(kElements);
    const AutomationObject target =
        automation::callForObject(document, "getElementById", {std::string("target")});
    // The element's own `onclick` value becomes the event template, and `std::ref` puts a
    // reference to `handler` in the argument list instead of a copy of it.
    AutomationValue handler = automation::readValue(target, "onclick");
    EXPECT_TRUE(
        automation::callForBool(target, "FireEvent", {std::string("onclick"), std::ref(handler)}));
    EXPECT_EQ(evaluate("log[0]"), QJsonValue("click true true true"));
}

TEST_F(CompatibilityLayer, SelectionTextReadAsText) {
    const AutomationObject document = loadFixture(kElements);
    // The page selects the contents of `bold` through the standard Range and Selection calls, so
    // `selection.createRange` must reflect what the page's script selected.
    evaluate(
        "(() => { const r = document.createRange();"
        " r.selectNodeContents(document.getElementById('bold'));"
        " getSelection().removeAllRanges(); getSelection().addRange(r); })()");
    const AutomationObject selection = automation::readObject(document, "selection");
    const AutomationObject range = automation::callForObject(selection, "createRange");
    EXPECT_EQ(automation::readText(range, "Text"), "two");
    EXPECT_EQ(automation::readText(range, "htmlText"), "two");
}

TEST_F(CompatibilityLayer, PopupStyleWrittenWithBareColours) {
    const AutomationObject document = loadFixture(kElements);
    const AutomationObject window = automation::readObject(document, "parentWindow");
    const AutomationObject popup = automation::callForObject(window, "createPopup");
    const AutomationObject body =
        automation::readObject(automation::readObject(popup, "document"), "body");
    const AutomationObject style = automation::readObject(body, "style");
    // The colours are written without a leading "#"; the reads compare the browser's own form,
    // where "000000" becomes rgb(0, 0, 0) and "C0C0C0" becomes rgb(192, 192, 192), since hex C0 is
    // 192.
    EXPECT_TRUE(automation::writeProperty(style, "backgroundColor", std::string("000000")));
    EXPECT_TRUE(automation::writeProperty(style, "border", std::string("solid C0C0C0 0px")));
    EXPECT_EQ(automation::readText(style, "backgroundColor"), "rgb(0, 0, 0)");
    EXPECT_EQ(automation::readText(style, "border"), "0px solid rgb(192, 192, 192)");
    automation::callMethod(popup, "show",
                           {std::int32_t{1}, std::int32_t{2}, std::int32_t{30}, std::int32_t{40}});
    // `isOpen` is read as a number, so the flag is compared as the binder returns it.
    EXPECT_EQ(automation::readNumber(popup, "isOpen"), -1);
}

// Script run on the user's behalf must run whatever the page's content
// policy says about eval.
TEST_F(CompatibilityLayer, ExecScriptRunsWhereEvalIsForbidden) {
    // Without the session's policy bypass, the page's own policy is in force.
    page().session().call("Page.setBypassCSP", QJsonObject{{"enabled", false}});
    // The bypass is turned off before this load, so the fixture's own policy applies to the page.
    const AutomationObject document = loadFixture("compat/csp_no_eval.html");
    // This guard keeps the test from passing on a page where eval works anyway.
    ASSERT_EQ(evaluate("evalBlocked"), QJsonValue(true));
    const AutomationObject window = automation::readObject(document, "parentWindow");
    // The script replaces the page's global `confirm`, and the page's own call then shows whether
    // it ran.
    automation::callMethod(
        window, "execScript",
        {std::string("function confirm(){return 'replaced';}"), std::string("JScript")});
    EXPECT_EQ(evaluate("confirm()"), QJsonValue("replaced"));
}

// No bypass call is made here, so this test relies on the session's default lifting of page
// policies.
TEST_F(CompatibilityLayer, ExecScriptRunsWhereAllScriptIsForbidden) {
    // The library's sessions lift page policies; this page forbids every script.
    const AutomationObject document = loadFixture("compat/csp_strict.html");
    const AutomationObject window = automation::readObject(document, "parentWindow");
    // Between them, the two execScript tests pass both language names, "JScript" and "JavaScript".
    automation::callMethod(window, "execScript",
                           {std::string("window.ran = 'yes'"), std::string("JavaScript")});
    EXPECT_EQ(evaluate("window.ran"), QJsonValue("yes"));
}

}  // namespace
