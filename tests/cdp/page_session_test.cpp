// The library's entry: a page in a launched browser with the compatibility
// layer in every document, navigation with its load, following the
// navigations that operations start, and re-binding a WebPage.
#include "cdp/page_session.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QTcpServer>

#include "automation/late_bound.h"
#include "cdp/cdp_connection.h"
#include "cdp/cdp_remote_object.h"
#include "cdp/cdp_session.h"
#include "cdp/chromium_launcher.h"
#include "page/web_page.h"
#include "tests/support/event_wait.h"
#include "tests/support/fixture_server.h"
#include "tests/support/player_pages.h"

namespace {

using cdp::PageSession;
using Navigation = PageSession::Navigation;

class PageSessionTest : public testing::Test {
protected:
    // One launched browser for the suite; each test opens a page of its own.
    static void SetUpTestSuite() {
        auto launched = PageSession::launch({});
        ASSERT_TRUE(launched.ok()) << launched.status().toString().toStdString();
        first() = std::move(launched.value());
    }
    static void TearDownTestSuite() { first().reset(); }
    static std::unique_ptr<PageSession>& first() {
        static std::unique_ptr<PageSession> session;
        return session;
    }
    static test_support::FixtureServer& server() { return test_support::playerPages(); }

    void SetUp() override {
        ASSERT_TRUE(first());
        ASSERT_NE(server().port(), 0);
        server().clearRequests();
        auto opened = first()->openAnotherPage();
        ASSERT_TRUE(opened.ok()) << opened.status().toString().toStdString();
        session = std::move(opened.value());
        liveBefore = cdp::CdpRemoteObject::liveCount();
    }
    void TearDown() override {
        page.destroy();
        session.reset();
        // Every object that the operations obtained was released again (the
        // session's own, with the session).
        EXPECT_EQ(cdp::CdpRemoteObject::liveCount(), liveBefore);
    }

    QString url(const char* path) { return server().url(QString::fromLatin1(path)); }
    void open(const char* path) {
        const automation::Status loaded = session->navigate(url(path));
        ASSERT_TRUE(loaded.ok()) << loaded.toString().toStdString();
        ASSERT_TRUE(session->rebind(page));
    }
    std::string title() { return automation::readText(page.document, "title"); }
    QJsonValue evaluate(const char* expression) {
        auto value = session->session().evaluate(QString::fromLatin1(expression));
        const auto* json = std::get_if<QJsonValue>(&value);
        return json ? *json : QJsonValue(QJsonValue::Undefined);
    }

    std::unique_ptr<PageSession> session;
    page::WebPage page;
    long liveBefore = 0;
};

TEST_F(PageSessionTest, OpensAPageWithTheCompatibilityLayerAndBindsItsDocument) {
    open("/login.html");
    EXPECT_EQ(title(), "login");
    EXPECT_TRUE(page.setValue("user", 0, "张三"));
    EXPECT_EQ(page.getValue("user", 0), "张三");
    // The old document-model members are there before the page's scripts.
    EXPECT_EQ(evaluate("typeof document.parentWindow + ' ' + typeof window.execScript"),
              QJsonValue("object function"));
    // The page is a target of its own, not the first session's.
    EXPECT_NE(session->session().targetId(), first()->session().targetId());
}

TEST_F(PageSessionTest, FollowsALinkAndRebindsToTheNewDocument) {
    open("/next.html");
    page::WebPage old = page.copy();
    EXPECT_EQ(session->followNavigation([&] { EXPECT_TRUE(page.clickLink("下一步", 3)); }),
              Navigation::Loaded);
    // The new document has loaded: its field is there at once.
    ASSERT_TRUE(session->rebind(page));
    EXPECT_EQ(title(), "post");
    EXPECT_TRUE(page.setValue("commentBox", 0, "hello"));
    EXPECT_EQ(evaluate("document.getElementById('commentBox').value"), QJsonValue("hello"));
    EXPECT_EQ(evaluate("typeof document.parentWindow"), QJsonValue("object"));
    // The page bound before the navigation is left with a dead document.
    EXPECT_EQ(automation::readText(old.document, "title"), "");
    old.destroy();
}

TEST_F(PageSessionTest, BindsTheSameDocumentAgainUntilThePageNavigatesByItself) {
    open("/login.html");
    const auto objectId = [&] {
        const auto* remote =
            dynamic_cast<const cdp::CdpRemoteObject*>(page.document.remote().get());
        return remote ? remote->objectId() : QString();
    };
    const QString first = objectId();
    ASSERT_TRUE(session->rebind(page));
    EXPECT_EQ(objectId(), first) << "the page was asked again for a document it had not changed";
    EXPECT_EQ(title(), "login");

    // A navigation that no call of ours started, seen only in the page's
    // events: the next binding is to the new document.
    evaluate("setTimeout(() => { location.href = '/next.html'; }, 0)");
    ASSERT_TRUE(test_support::waitFor(
        [&] { return evaluate("document.readyState + ' ' + document.title") == "complete next"; },
        10000));
    ASSERT_TRUE(session->rebind(page));
    EXPECT_NE(objectId(), first);
    EXPECT_EQ(title(), "next");
}

TEST_F(PageSessionTest, FollowsAFormThatSubmitsFromAScript) {
    open("/login.html");
    page.setValue("user", 0, "u1");
    EXPECT_EQ(session->followNavigation(
                  [&] { page.runScript("document.forms[0].submit()", "JavaScript"); }),
              Navigation::Loaded);
    ASSERT_TRUE(server().waitForRequest("/next.html?user=u1"));
    ASSERT_TRUE(session->rebind(page));
    EXPECT_EQ(title(), "next");
}

TEST_F(PageSessionTest, AnActionWithoutNavigationIsNotWaitedFor) {
    open("/next.html");
    // A link to "#" stays in the document; a failed click does nothing.
    const Navigation fragment = session->followNavigation([&] { page.clickLink("stay", 0); });
    EXPECT_TRUE(fragment == Navigation::None || fragment == Navigation::Stopped) << int(fragment);
    EXPECT_EQ(session->followNavigation([&] { page.clickLink("nothing here", 3); }),
              Navigation::None);
    EXPECT_EQ(title(), "next");
}

TEST_F(PageSessionTest, ALoadThatFailsSaysWhy) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const automation::Status loaded =
        session->navigate(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    EXPECT_TRUE(loaded.is(automation::Failure::Unreachable)) << loaded.toString().toStdString();
    EXPECT_TRUE(loaded.detail().contains("ERR_CONNECTION_REFUSED"))
        << loaded.toString().toStdString();
}

TEST_F(PageSessionTest, GivesAScreenshot) {
    open("/login.html");
    const QByteArray png = session->screenshot();
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
}

TEST(PageSessionEndpoint, RefusesWhatIsNotAnEndpointAndSaysWhy) {
    struct Case {
        QString endpoint;
        automation::Failure kind;
        QString reasonPart;
    };
    using automation::Failure;
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedPort = QString::number(closed.serverPort());
    closed.close();
    const Case cases[] = {
        {"file:///tmp", Failure::BadArgument, "not a DevTools endpoint"},
        {"127.0.0.1:9222", Failure::BadArgument, "not a DevTools endpoint"},
        {"http://127.0.0.1:" + closedPort, Failure::Unreachable, "cannot reach"},
        {"ws://127.0.0.1:" + closedPort + "/devtools/browser/x", Failure::Unreachable,
         "cannot open the DevTools socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint.toStdString());
        const automation::Status status = PageSession::connect(c.endpoint, 5000).status();
        EXPECT_FALSE(status.ok());
        EXPECT_TRUE(status.is(c.kind)) << status.toString().toStdString();
        EXPECT_TRUE(status.detail().contains(c.reasonPart)) << status.toString().toStdString();
    }
}

// An endpoint on a host other than 127.0.0.1 (here its name): the browser's
// http address and a page's socket address.
TEST(PageSessionEndpoint, ConnectsOnTheHostGiven) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    cdp::ChromiumLauncher::Options options;
    options.extraArguments << QStringLiteral("--remote-debugging-port=%1").arg(port);
    cdp::ChromiumLauncher browser(options);
    const automation::Status started = browser.start();
    ASSERT_TRUE(started.ok()) << started.toString().toStdString();
    auto existing = browser.newPage().valueOr(nullptr);
    ASSERT_TRUE(existing);
    struct Case {
        QString endpoint;
        bool ownPage;  // a page of its own, or the very page the address names
    };
    const Case cases[] = {
        {QStringLiteral("http://localhost:%1").arg(port), true},
        {QStringLiteral("ws://localhost:%1/devtools/page/%2").arg(port).arg(existing->targetId()),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint.toStdString());
        auto connected = PageSession::connect(c.endpoint, 10000);
        ASSERT_TRUE(connected.ok()) << connected.status().toString().toStdString();
        auto session = std::move(connected.value());
        const automation::Status loaded =
            session->navigate(QStringLiteral("data:text/html,<title>reached</title>"));
        ASSERT_TRUE(loaded.ok()) << loaded.toString().toStdString();
        page::WebPage page;
        ASSERT_TRUE(session->rebind(page));
        EXPECT_EQ(automation::readText(page.document, "title"), "reached");
        page.destroy();
        // The page that was there before is the one driven only when the
        // address named it.
        const auto title = existing->evaluate(QStringLiteral("document.title"));
        ASSERT_TRUE(std::holds_alternative<QJsonValue>(title));
        EXPECT_EQ(std::get<QJsonValue>(title) == QJsonValue("reached"), !c.ownPage);
    }
}

TEST(PageSessionLaunch, ABrowserThatCannotStartSaysWhy) {
    PageSession::LaunchOptions options;
    options.executable = QStringLiteral("/nonexistent/chromium");
    const automation::Status status = PageSession::launch(options).status();
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(status.is(automation::Failure::NotStarted)) << status.toString().toStdString();
    EXPECT_TRUE(status.detail().contains("/nonexistent/chromium"))
        << status.toString().toStdString();
}

// The first page of a launched browser is the blank one the browser started
// with, and it must look to a script like any page opened later: the whole
// viewport (no information bar over it) and the focus.
TEST(PageSessionLaunch, TheFirstPageIsTheBrowsersOwnAndLooksLikeAnyOther) {
    auto launched = PageSession::launch({});
    ASSERT_TRUE(launched.ok()) << launched.status().toString().toStdString();
    PageSession& first = *launched.value();
    const automation::Result<QJsonObject> listed =
        first.session().connection().call("Target.getTargets");
    ASSERT_TRUE(listed.ok()) << listed.status().toString().toStdString();
    QStringList pages;
    for (const QJsonValue& target : listed.value().value("targetInfos").toArray())
        if (target.toObject().value("type").toString() == QLatin1String("page"))
            pages << target.toObject().value("targetId").toString();
    EXPECT_EQ(pages.join(' ').toStdString(), first.session().targetId().toStdString());

    auto another = first.openAnotherPage();
    ASSERT_TRUE(another.ok()) << another.status().toString().toStdString();
    const QString looks =
        QStringLiteral("JSON.stringify([innerWidth, innerHeight, document.hasFocus()])");
    const auto firstLooks = first.session().evaluate(looks);
    const auto anotherLooks = another.value()->session().evaluate(looks);
    ASSERT_TRUE(std::holds_alternative<QJsonValue>(firstLooks));
    ASSERT_TRUE(std::holds_alternative<QJsonValue>(anotherLooks));
    const std::string firstSeen = std::get<QJsonValue>(firstLooks).toString().toStdString();
    EXPECT_EQ(firstSeen, std::get<QJsonValue>(anotherLooks).toString().toStdString());
    EXPECT_TRUE(firstSeen.ends_with(",true]")) << firstSeen;
}

TEST(PageSessionLaunch, ClosingLetsThePageSayGoodbyeBeforeTheBrowserEnds) {
    auto launched = PageSession::launch({});
    ASSERT_TRUE(launched.ok()) << launched.status().toString().toStdString();
    PageSession& session = *launched.value();
    ASSERT_TRUE(
        session.navigate(test_support::playerPages().url(QStringLiteral("/farewell.html"))).ok());
    // The page's console, to see its pagehide handler run.
    ASSERT_TRUE(session.session().call(QStringLiteral("Runtime.enable")).ok());
    const std::shared_ptr<cdp::CdpConnection> connection = session.session().sharedConnection();
    bool saidGoodbye = false;
    const int handler = connection->addEventHandler(
        [&](const QString& method, const QJsonObject& params, const QString&) {
            if (method == QLatin1String("Runtime.consoleAPICalled") &&
                params.value("args").toArray().at(0).toObject().value("value") == "farewell")
                saidGoodbye = true;
        });
    // The last session stops the browser it launched, which ends at once:
    // the page is closed before that, its pagehide handler run.
    session.close();
    connection->removeEventHandler(handler);
    EXPECT_TRUE(saidGoodbye);
}

TEST(PageSessionAdopt, TakesOverASessionAndInstallsTheLayerInItsCurrentDocument) {
    cdp::ChromiumLauncher browser;
    const automation::Status started = browser.start();
    ASSERT_TRUE(started.ok()) << started.toString().toStdString();
    auto raw = browser.newPage().valueOr(nullptr);
    ASSERT_TRUE(raw);
    ASSERT_TRUE(raw->navigate("data:text/html,<title>plain</title>"));
    auto session = PageSession::adopt(raw).valueOr(nullptr);
    ASSERT_TRUE(session);
    page::WebPage page;
    ASSERT_TRUE(session->rebind(page));
    EXPECT_EQ(automation::readText(page.document, "title"), "plain");
    auto value = raw->evaluate("typeof document.parentWindow");
    ASSERT_TRUE(std::holds_alternative<QJsonValue>(value));
    EXPECT_EQ(std::get<QJsonValue>(value), QJsonValue("object"));
    // A browser that goes away: the next call on the page fails quietly,
    // with no hang, and the page can no longer be bound.
    browser.kill();
    EXPECT_EQ(automation::readText(page.document, "title"), "");
    EXPECT_FALSE(session->isConnected());
    EXPECT_FALSE(session->rebind(page));
    EXPECT_TRUE(page.document.isEmpty());
}

}  // namespace
