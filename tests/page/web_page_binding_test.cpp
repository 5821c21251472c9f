// Binding a page object to a document: by a document object, or by a browser
// window found in a hand-built window tree (the real widget tree is covered in
// tests/widget_windows). The documents are stand-in objects; what matters here is
// which one the page ends up holding and who still holds a reference.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation/automation_value.h"
#include "page/web_page.h"
#include "tests/support/fake_window_system.h"

namespace {

using automation::AutomationObject;
using page::WebPage;
using platform::WindowHandle;
using test_support::FakeWindowSystem;

// Window class name that marks a browser. The walk compares it exactly: the
// ClassNameComparedExactly case rejects a different letter case, a trailing space and a longer
// name that starts with it.
constexpr const char* kBrowser = "Internet Explorer_Server";

// A document stand-in: answers nothing, but its lifetime shows whether any
// holder still refers to it.
class StandInDocument final : public automation::RemoteObject {
public:
    // Every call fails with NotBound, so nothing the page might ask of the document succeeds. The
    // tests here look only at which object the page holds and whether it stays alive.
    automation::Result<automation::AutomationValue> invoke(
        const automation::Invocation& /*invocation*/) override {
        return automation::Failure::NotBound;
    }
};

// Two shared documents, each wrapped in a holder that the tests hand to the page and the fake
// window system. Each test later drops the shared pointers and the holders, so weak pointers show
// which documents some other holder still keeps alive.
struct Documents {
    std::shared_ptr<StandInDocument> a = std::make_shared<StandInDocument>();
    std::shared_ptr<StandInDocument> b = std::make_shared<StandInDocument>();
    // Members are initialised in declaration order, so a and b already exist here. Moving the
    // holders above the pointers would wrap null pointers.
    AutomationObject holderA{a};
    AutomationObject holderB{b};
};

// ---------------------------------------------------------------------------
// Walking the window tree.

struct WalkCase {
    std::string name;
    std::function<void(FakeWindowSystem&)> build;
    // Handle passed to both findBrowserWindow and listBrowserWindows. The
    // WindowZeroMeansTopLevelWindows case shows that 0 starts the walk from the top-level windows.
    WindowHandle window;
    // Expected handle, or 0 when the search should find nothing.
    WindowHandle found;                // findBrowserWindow
    // Expected handles in visiting order. An empty list also means listBrowserWindows must return
    // false.
    std::vector<WindowHandle> listed;  // listBrowserWindows into an empty list
};

class WindowWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(WindowWalk, FindsAndListsBrowserWindows) {
    const WalkCase& c = GetParam();
    FakeWindowSystem windows;
    // The tree must be built before the page walks it, because the page reads whatever the fake
    // holds at call time.
    c.build(windows);
    WebPage page;

    EXPECT_EQ(page.findBrowserWindow(c.window), c.found);
    std::vector<WindowHandle> listed;
    // The list starts empty here, so true means at least one browser was appended. The
    // AppendsAfterHandlesAlreadyInTheList test shows why this matters.
    EXPECT_EQ(page.listBrowserWindows(c.window, listed), !c.listed.empty());
    EXPECT_EQ(listed, c.listed);
}

// Handle with the top bit set. The cases show that findBrowserWindow treats it specially but
// listBrowserWindows does not: both lists still contain it or the browser below it.
constexpr WindowHandle kTopBit = 0x80000010u;

INSTANTIATE_TEST_SUITE_P(
    Trees, WindowWalk,
    testing::Values(
        WalkCase{"NoChildren", [](FakeWindowSystem& w) { w.add(0, 1, "Frame"); }, 1, 0, {}},
        WalkCase{"WindowItselfIsNeverTested",
                 [](FakeWindowSystem& w) { w.add(0, 5, kBrowser); },
                 5,
                 0,
                 {}},
        WalkCase{"DeepNesting",
                 [](FakeWindowSystem& w) {
                     // The browser is four levels below window 1, so both calls reach any depth
                     // and do not stop at the first generation of children.
                     w.add(0, 1, "Frame");
                     w.add(1, 2, "Group");
                     w.add(2, 3, "Group");
                     w.add(3, 4, "View");
                     w.add(4, 5, kBrowser);
                 },
                 1,
                 5,
                 {5}},
        // The first branch in Z order wins even when the other browser sits
        // higher up: the search is depth first.
        WalkCase{"TwoBrowsersInZOrder",
                 [](FakeWindowSystem& w) {
                     // Children are visited in the order the case adds them. Group 2 comes before
                     // browser 4, so find descends into 2 and returns 3, although 4 sits one level
                     // higher.
                     w.add(0, 1, "Frame");
                     w.add(1, 2, "Group");
                     w.add(2, 3, kBrowser);
                     w.add(1, 4, kBrowser);
                 },
                 1,
                 3,
                 {3, 4}},
        WalkCase{"BrowserInsideBrowser",
                 [](FakeWindowSystem& w) {
                     // Find stops at the outer browser 2, while listing goes on below it and also
                     // returns browser 3.
                     w.add(0, 1, "Frame");
                     w.add(1, 2, kBrowser);
                     w.add(2, 3, kBrowser);
                 },
                 1,
                 2,
                 {2, 3}},
        // Visiting order: a window, the windows below it, then its sibling.
        WalkCase{"ListInVisitingOrder",
                 [](FakeWindowSystem& w) {
                     // Expected list 2, 4, 5: window 2, then browser 4 found through group 3 below
                     // it, then sibling 5. Find stops at 2.
                     w.add(0, 1, "Frame");
                     w.add(1, 2, kBrowser);
                     w.add(2, 3, "Group");
                     w.add(3, 4, kBrowser);
                     w.add(1, 5, kBrowser);
                 },
                 1,
                 2,
                 {2, 4, 5}},
        WalkCase{"TopBitHandleEndsOnlyTheFindWalk",
                 [](FakeWindowSystem& w) {
                     // kTopBit is a direct child of 1 and a browser. Find returns 0 without going
                     // on to sibling 4, but listing still includes both.
                     w.add(0, 1, "Frame");
                     w.add(1, 2, "Group");
                     w.add(1, kTopBit, kBrowser);
                     w.add(1, 4, kBrowser);
                 },
                 1,
                 0,
                 {kTopBit, 4}},
        WalkCase{"TopBitHandleBelowAChild",
                 [](FakeWindowSystem& w) {
                     // Here kTopBit is a plain group below child 2. Find skips browser 3 beneath
                     // it yet still reaches sibling 4, while listing returns 3 and 4.
                     w.add(0, 1, "Frame");
                     w.add(1, 2, "Group");
                     w.add(2, kTopBit, "Group");
                     w.add(kTopBit, 3, kBrowser);
                     w.add(1, 4, kBrowser);
                 },
                 1,
                 4,
                 {3, 4}},
        WalkCase{"ClassNameComparedExactly",
                 [](FakeWindowSystem& w) {
                     w.add(0, 1, "Frame");
                     // Differs from kBrowser only in letter case.
                     w.add(1, 2, "internet explorer_server");
                     w.add(1, 3, "Internet Explorer_Server ");
                     // kBrowser followed by 260 'x' characters. A prefix comparison, or a
                     // truncated name buffer, would wrongly accept it.
                     w.add(1, 4, std::string(kBrowser) + std::string(260, 'x'));
                     w.add(1, 5, kBrowser);
                 },
                 1,
                 5,
                 {5}},
        WalkCase{"UnreadableClassNameStillSearchedBelow",
                 [](FakeWindowSystem& w) {
                     w.add(0, 1, "Frame");
                     // Window 2's class name cannot be read. It is not a browser, but the walk
                     // still descends into it and finds 3.
                     w.addUnnamed(1, 2);
                     w.add(2, 3, kBrowser);
                 },
                 1,
                 3,
                 {3}},
        WalkCase{"WindowZeroMeansTopLevelWindows",
                 [](FakeWindowSystem& w) {
                     // With window 0 the walk covers top-level windows 10 and 20. Window 10 has no
                     // children, so browser 21 under 20 is both found and listed.
                     w.add(0, 10, "Frame");
                     w.add(0, 20, "Frame");
                     w.add(20, 21, kBrowser);
                 },
                 0,
                 21,
                 {21}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// listBrowserWindows appends to the caller's list. Its result is whether the list ends up
// non-empty, not whether this call added a handle.
TEST(ListBrowserWindows, AppendsAfterHandlesAlreadyInTheList) {
    FakeWindowSystem windows;
    windows.add(0, 1, "Frame");
    windows.add(1, 2, kBrowser);
    // A top-level frame with no children, used below as a window with no browser.
    windows.add(0, 3, "Frame");
    WebPage page;

    // The existing 99 must stay first, with new handles after it.
    std::vector<WindowHandle> list{99};
    EXPECT_TRUE(page.listBrowserWindows(1, list));
    EXPECT_EQ(list, (std::vector<WindowHandle>{99, 2}));

    // No browser below: an earlier handle alone makes the result true.
    std::vector<WindowHandle> held{99};
    // Nothing is found under 3, yet the result is true because 99 was already in the list.
    EXPECT_TRUE(page.listBrowserWindows(3, held));
    EXPECT_EQ(held, std::vector<WindowHandle>{99});
    std::vector<WindowHandle> empty;
    // The same search into an empty list gives false.
    EXPECT_FALSE(page.listBrowserWindows(3, empty));
}

// ---------------------------------------------------------------------------
// Binding.

enum class Bound { Nothing, A, B };
// Omitted passes nullptr to attach, Empty passes a pointer to an empty holder, and A passes
// holderA itself.
enum class DocumentArgument { Omitted, A, Empty };

struct AttachCase {
    std::string name;
    std::function<void(FakeWindowSystem&, Documents&)> build;
    Bound before;  // what the page holds before attach
    DocumentArgument documentObject;
    // When empty, attach gets no window and can only bind through the document argument.
    std::optional<WindowHandle> window;
    bool result;
    Bound after;
    // Compared with the fake's request log. It shows which browser windows attach asked, and in
    // what order, and stays empty when no window is asked.
    std::vector<WindowHandle> asked;  // windows asked for their document
};

class Attach : public testing::TestWithParam<AttachCase> {};

TEST_P(Attach, BindsAsExpected) {
    const AttachCase& c = GetParam();
    FakeWindowSystem windows;
    Documents docs;
    c.build(windows, docs);
    WebPage page;
    // A duplicate gives the page its own reference, separate from holderA. The lifetime check at
    // the end can therefore tell whether the page let go of it.
    if (c.before == Bound::A) page.document = docs.holderA.duplicate();
    if (c.before == Bound::B) page.document = docs.holderB.duplicate();

    AutomationObject empty;
    // Stays null for DocumentArgument::Omitted.
    const AutomationObject* given = nullptr;
    if (c.documentObject == DocumentArgument::A) given = &docs.holderA;
    if (c.documentObject == DocumentArgument::Empty) given = &empty;

    // The window is asked only when the document argument is absent. The
    // DocumentObjectWinsOverWindow case expects no request even though window 1 is given.
    EXPECT_EQ(page.attach(given, c.window), c.result);
    EXPECT_EQ(windows.documentRequests(), c.asked);
    switch (c.after) {
        case Bound::Nothing:
            EXPECT_TRUE(page.document.isEmpty());
            break;
        case Bound::A:
            EXPECT_EQ(page.document.remote(), docs.holderA.remote());
            break;
        case Bound::B:
            EXPECT_EQ(page.document.remote(), docs.holderB.remote());
            break;
    }

    // The page holds exactly the references it should: once the test's own
    // holders let go, only the bound document is still alive.
    std::weak_ptr<StandInDocument> a = docs.a, b = docs.b;
    // Drops every reference the test itself holds: the shared pointers, the holders, and the
    // documents the fake keeps for windows 2 and 5, where B was set.
    docs.a.reset();
    docs.b.reset();
    docs.holderA.release();
    docs.holderB.release();
    windows.setDocument(2, AutomationObject{});
    windows.setDocument(5, AutomationObject{});
    // A stays alive only if the page bound A, and B only if it bound B. A page that kept an old
    // document after rebinding fails one of these checks.
    EXPECT_EQ(!a.expired(), c.after == Bound::A);
    EXPECT_EQ(!b.expired(), c.after == Bound::B);
}

// Window 1 hosts a browser four levels down (5); window 6 has none; window 7
// is a browser that does not answer. Browser 5 answers with document B.
void standardTree(FakeWindowSystem& w, Documents& d) {
    w.add(0, 1, "Frame");
    w.add(1, 2, "Group");
    w.add(2, 3, "Group");
    w.add(3, 4, "View");
    w.add(4, 5, kBrowser);
    // A browser nested under browser 5. The search stops at 5, so 8 is never asked.
    w.add(5, 8, kBrowser);
    w.add(0, 6, "Frame");
    // Window 6 has only a label below it, so searching from 6 finds no browser.
    w.add(6, 9, "Label");
    // A top-level browser with no document set, so asking it yields nothing.
    w.add(0, 7, kBrowser);
    w.setDocument(5, d.holderB);
}

// In these cases a non-empty document argument binds it and returns true. An empty one unbinds and
// returns false. With neither argument the old binding stays. A window search asks only the
// browser it finds, and a failed search or silent browser keeps the previous binding. From window
// 0, window 1 is walked first, so 5 is asked rather than top-level browser 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, Attach,
    testing::Values(AttachCase{"DocumentObject",
                               standardTree,
                               Bound::B,
                               DocumentArgument::A,
                               std::nullopt,
                               true,
                               Bound::A,
                               {}},
                    AttachCase{"EmptyDocumentObjectUnbinds",
                               standardTree,
                               Bound::A,
                               DocumentArgument::Empty,
                               std::nullopt,
                               false,
                               Bound::Nothing,
                               {}},
                    AttachCase{"DocumentObjectWinsOverWindow",
                               standardTree,
                               Bound::Nothing,
                               DocumentArgument::A,
                               WindowHandle{1},
                               true,
                               Bound::A,
                               {}},
                    AttachCase{"NeitherKeepsBinding",
                               standardTree,
                               Bound::A,
                               DocumentArgument::Omitted,
                               std::nullopt,
                               false,
                               Bound::A,
                               {}},
                    AttachCase{"HostWindowFoundHoweverDeep",
                               standardTree,
                               Bound::A,
                               DocumentArgument::Omitted,
                               WindowHandle{1},
                               true,
                               Bound::B,
                               {5}},
                    // The browser window is asked itself, not the browser below it.
                    AttachCase{"BrowserWindowAskedWithoutSearch",
                               standardTree,
                               Bound::Nothing,
                               DocumentArgument::Omitted,
                               WindowHandle{5},
                               true,
                               Bound::B,
                               {5}},
                    AttachCase{"NoBrowserBelowKeepsBinding",
                               standardTree,
                               Bound::A,
                               DocumentArgument::Omitted,
                               WindowHandle{6},
                               false,
                               Bound::A,
                               {}},
                    AttachCase{"SilentBrowserKeepsBinding",
                               standardTree,
                               Bound::A,
                               DocumentArgument::Omitted,
                               WindowHandle{7},
                               false,
                               Bound::A,
                               {7}},
                    AttachCase{"WindowZeroSearchesTopLevelWindows",
                               standardTree,
                               Bound::Nothing,
                               DocumentArgument::Omitted,
                               WindowHandle{0},
                               true,
                               Bound::B,
                               {5}}),
    [](const testing::TestParamInfo<AttachCase>& info) { return info.param.name; });

// documentFromWindow runs the same window search as attach, but writes into the holder it is given
// instead of page.document.
TEST(DocumentFromWindow, FillsTheGivenHolderOnly) {
    FakeWindowSystem windows;
    Documents docs;
    standardTree(windows, docs);
    WebPage page;

    AutomationObject destination;
    // The search from 1 finds browser 5, which answers with document B.
    EXPECT_TRUE(page.documentFromWindow(1, destination));
    EXPECT_EQ(destination.remote(), docs.holderB.remote());
    EXPECT_TRUE(page.document.isEmpty());

    // Nothing below: the destination keeps what it held.
    AutomationObject kept = docs.holderA.duplicate();
    // Window 6 has no browser below it. The call returns false and leaves the destination as it
    // was.
    EXPECT_FALSE(page.documentFromWindow(6, kept));
    EXPECT_EQ(kept.remote(), docs.holderA.remote());
}

// ---------------------------------------------------------------------------
// Copy and teardown.

TEST(PageLifetime, CopySurvivesTeardownOfTheOriginal) {
    Documents docs;
    // Watches A's lifetime without keeping it alive.
    std::weak_ptr<StandInDocument> watched = docs.a;
    docs.a.reset();
    // Held in an optional so the original page can be torn down partway through the test.
    std::optional<WebPage> original(std::in_place);
    // Attach with only the document argument.
    ASSERT_TRUE(original->attach(&docs.holderA));
    // From here the page is the only holder of A.
    docs.holderA.release();

    // The copy must take a reference of its own. The check after the original's teardown shows A
    // outlived it.
    WebPage copy = original->copy();
    original.reset();
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(copy.document.remote(), watched.lock());

    // destroy empties the copy's document and drops its reference. The expired check shows the
    // copy was A's last holder.
    copy.destroy();
    EXPECT_TRUE(copy.document.isEmpty());
    EXPECT_TRUE(watched.expired());
    copy.destroy();  // a second teardown is harmless
}

TEST(PageLifetime, NewAndCopiedUnboundPagesAreUnbound) {
    WebPage page;
    EXPECT_TRUE(page.document.isEmpty());
    // Copying an unbound page gives an unbound page, not a failure.
    EXPECT_TRUE(page.copy().document.isEmpty());
}

TEST(PageLifetime, ReattachToOwnDocumentStaysBound) {
    Documents docs;
    WebPage page;
    ASSERT_TRUE(page.attach(&docs.holderA));
    // The argument points at the very field attach replaces. The test expects the page still to
    // refer to A afterwards, so attach must read the argument before letting go of its current
    // document.
    EXPECT_TRUE(page.attach(&page.document));
    EXPECT_EQ(page.document.remote(), docs.holderA.remote());
}

}  // namespace
