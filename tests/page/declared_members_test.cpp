// Members bind as the document interface declares them, in both walk modes:
// a form whose controls are named id, name, action, method, value, type and
// submit, a document with an image named "title", and elements with
// expandos named href, innerText, click, type, value and name
// (tests/fixtures/page/shadowed.html).
#include <gtest/gtest.h>

#include "page/check_groups_and_select_boxes.h"
#include "tests/page/page_fixture.h"

namespace {

using automation::AutomationObject;
using automation::readText;
using test_support::Walk;

// Each test in this suite runs once for every Walk value given at the bottom of the file.
// subject() returns the page object for the current mode, so both modes go through the same
// checks.
class DeclaredMembersTest : public test_support::PageTest,
                            public testing::WithParamInterface<Walk> {
protected:
    void SetUp() override {
        PageTest::SetUp();
        if (HasFatalFailure()) return;
        load(QStringLiteral("shadowed.html"));
        // Counts the live automation objects once the fixture has loaded. Each test compares
        // against this count, so any object that an operation leaves alive shows up as a
        // difference.
        before = liveObjects();
    }
    page::WebPage& subject() { return PageTest::subject(GetParam()); }

    long before = 0;
};

TEST_P(DeclaredMembersTest, FormsKeepTheirOwnMembers) {
    {
        const AutomationObject form = subject().findForm("configForm", 1);
        ASSERT_FALSE(form.isEmpty());
        EXPECT_EQ(readText(form, "id"), "configForm");
        // The member name is given in capitals and still reads the form's own name, "config",
        // rather than a control.
        EXPECT_EQ(readText(form, "NAME"), "config");
        EXPECT_EQ(readText(form, "method"), "post");
        EXPECT_EQ(readText(form, "action"), server().url("/submit/config").toStdString());
        // Kind 0 finds the form by its name ("config") and kind 1 by its id ("configForm"). Both
        // give the same form.
        EXPECT_EQ(readText(subject().findForm("config", 0), "id"), "configForm");
        EXPECT_EQ(readText(subject().findForm("loginForm", 1), "id"), "loginForm");
        // "hidden-id" is the value of the control named id (see the request body below). An id
        // lookup must not take that control's value for the form's id.
        EXPECT_TRUE(subject().findForm("hidden-id", 1).isEmpty());
    }
    EXPECT_EQ(liveObjects(), before);
}

TEST_P(DeclaredMembersTest, SubmitFormSubmitsTheForm) {
    EXPECT_TRUE(subject().submitForm("configForm", 1));
    EXPECT_EQ(liveObjects(), before);
    const auto request = server().waitForRequest("/submit");
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->target, "/submit/config");
    // The request went by POST to /submit/config, the form's own method and action. The controls
    // named method and action only added their values to the body, in document order.
    EXPECT_EQ(request->body,
              "id=hidden-id&name=control-name&action=control-action&method=control-method&"
              "value=control-value&type=control-type");
}

TEST_P(DeclaredMembersTest, ExpandosShadowNothing) {
    // Only the link's real text counts. The text held in an expando named innerText does not
    // match.
    EXPECT_TRUE(subject().clickLink("Real text", 3, true));
    EXPECT_FALSE(subject().clickLink("Fake text", 3, true));
    EXPECT_TRUE(subject().clickLink("/real-address", 4));
    EXPECT_FALSE(subject().clickLink("/fake-address", 4));
    EXPECT_TRUE(subject().clickButton("Real value", 3, true));
    EXPECT_TRUE(subject().clickButton("link", 0));
    {
        page::SelectBox box = subject().selectBox("choice", 0);
        EXPECT_EQ(readText(box.selectElement, "id"), "choiceSelect");
    }
    // The document's own title is read, not the image named "title".
    EXPECT_EQ(subject().pageText("title"), "Shadowed");
    EXPECT_EQ(liveObjects(), before);
    // One entry is logged per click that actually happened, in call order. The failed lookups
    // added nothing.
    EXPECT_EQ(log(), "link;link;button;link;");
}

INSTANTIATE_TEST_SUITE_P(Modes, DeclaredMembersTest, testing::Values(Walk::InPage, Walk::OneByOne),
                         [](const auto& info) { return test_support::walkName(info.param); });

}  // namespace
