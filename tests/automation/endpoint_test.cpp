// Reaching a page over a DevTools endpoint that already listens: a browser
// started with a debugging port. (The embedded engine has no endpoint.)
#include <gtest/gtest.h>

#include <QUuid>

#include "automation/cdp_session.h"
#include "automation/chromium_process.h"
#include "automation/embedded_endpoint.h"
#include "automation/late_bound.h"
#include "tests/support/browser_fixture.h"
#include "tests/support/fixture_server.h"

using namespace automation;

namespace {

// A port of 0 means none could be found, which the first test asserts against.
quint16 freePort() { return testsupport::FixtureServer::unusedPort(); }

QString uniqueBlank() {
    // The random fragment makes the address unique, so openPageSession can match only this page
    // among the browser's targets.
    return "about:blank#" + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TEST(DebuggingPort, PageIsFoundByItsAddressAndKeepsItsTargetAcrossNavigations) {
    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    ChromiumLauncher::Options options;
    // The browser listens on this port in addition to the launcher's own connection, which newPage
    // uses.
    options.extraArguments << QStringLiteral("--remote-debugging-port=%1").arg(port);
    ChromiumLauncher browser(options);
    ASSERT_TRUE(browser.start()) << browser.errorText().toStdString();
    auto piped = browser.newPage();
    ASSERT_NE(piped, nullptr);
    const QString address = uniqueBlank();
    ASSERT_TRUE(piped->navigate(address));

    // Looks up the page by its exact address on the endpoint, waiting up to the given timeout.
    auto session = openPageSession(port, address, 5000);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->targetId(), QString());  // a page endpoint needs no session id
    EXPECT_EQ(readText(session->document(), "URL"), address.toStdString());

    // Navigated over the socket, the page gets the binder in its new document.
    ASSERT_TRUE(session->navigate(testsupport::fixtureUrl("automation/members.html")));
    const AutomationObject document = session->document();
    EXPECT_EQ(readText(callForObject(document, "getElementById", {std::string("box")}), "ID"),
              "box");
    // The same page, found again by the target id of the launcher's session, sees the document
    // navigated over the socket.
    auto again = openPageSessionById(port, piped->targetId(), 5000);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(readText(again->document(), "title"), "members");
}

TEST(DebuggingPort, BrowserEndpointCreatesPagesOfItsOwn) {
    const quint16 port = freePort();
    ChromiumLauncher::Options options;
    options.extraArguments << QStringLiteral("--remote-debugging-port=%1").arg(port);
    ChromiumLauncher browser(options);
    ASSERT_TRUE(browser.start()) << browser.errorText().toStdString();
    auto connection = connectBrowser(port, 5000);
    ASSERT_NE(connection, nullptr);
    // The browser-level connection opens a new page of its own rather than attaching to an
    // existing one.
    auto session = CdpSession::createPage(connection);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->navigate(testsupport::fixtureUrl("automation/members.html")));
    EXPECT_EQ(readText(session->document(), "TITLE"), "members");
    // A port nobody listens on gives no connection within the timeout.
    EXPECT_EQ(connectBrowser(freePort(), 2000), nullptr);
}

TEST(DebuggingPort, MissingPageOrEndpointGivesNoSession) {
    const quint16 port = freePort();
    ChromiumLauncher::Options options;
    options.extraArguments << QStringLiteral("--remote-debugging-port=%1").arg(port);
    ChromiumLauncher browser(options);
    ASSERT_TRUE(browser.start()) << browser.errorText().toStdString();
    // A live endpoint with no page at this unique address gives no session.
    EXPECT_EQ(openPageSession(port, uniqueBlank(), 5000), nullptr);
    // No endpoint at all on a fresh port gives no session either, and listTargets reports a
    // Failure.
    EXPECT_EQ(openPageSession(freePort(), "about:blank", 2000), nullptr);
    EXPECT_TRUE(std::holds_alternative<Failure>(listTargets(freePort(), 2000)));
    // A port where something else answers HTTP is no endpoint either.
    testsupport::FixtureServer other(QStringLiteral(FIXTURE_DIR));
    // A port of 0 would mean the fixture server did not start listening.
    ASSERT_NE(other.port(), 0);
    EXPECT_EQ(openPageSession(other.port(), "about:blank", 2000), nullptr);
    EXPECT_TRUE(std::holds_alternative<Failure>(listTargets(other.port(), 2000)));
    EXPECT_EQ(connectBrowser(other.port(), 2000), nullptr);
}

}  // namespace
