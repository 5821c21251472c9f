// Reaching a page over a DevTools endpoint that already listens: a browser
// started with a debugging port. (The embedded engine has no endpoint.)
#include "cdp/endpoint.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QUuid>

#include "automation/late_bound.h"
#include "cdp/cdp_session.h"
#include "cdp/chromium_launcher.h"
#include "tests/support/browser_fixture.h"
#include "tests/support/endpoint_helpers.h"
#include "tests/support/fixture_server.h"

using namespace automation;
using namespace cdp;

namespace {

quint16 freePort() { return test_support::FixtureServer::unusedPort(); }

QString uniqueBlank() {
    return "about:blank#" + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TEST(DebuggingPort, PageIsFoundByItsAddressAndKeepsItsTargetAcrossNavigations) {
    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    ChromiumLauncher::Options options;
    options.extraArguments << QStringLiteral("--remote-debugging-port=%1").arg(port);
    ChromiumLauncher browser(options);
    const automation::Status started = browser.start();
    ASSERT_TRUE(started.ok()) << started.toString().toStdString();
    auto piped = browser.newPage().valueOr(nullptr);
    ASSERT_NE(piped, nullptr);
    const QString address = uniqueBlank();
    ASSERT_TRUE(piped->navigate(address));

    auto session = test_support::openPageSession(port, address, 5000);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->targetId(), QString());  // a page endpoint needs no session id
    EXPECT_EQ(readText(session->document(), "URL"), address.toStdString());

    // Navigated over the socket, the page gets the binder in its new document.
    ASSERT_TRUE(session->navigate(test_support::fixtureUrl("automation/members.html")));
    const AutomationObject document = session->document();
    EXPECT_EQ(readText(callForObject(document, "getElementById", {std::string("box")}), "ID"),
              "box");
    auto again = test_support::openPageSessionById(port, piped->targetId(), 5000);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(readText(again->document(), "title"), "members");
}

TEST(DebuggingPort, BrowserEndpointCreatesPagesOfItsOwn) {
    const quint16 port = freePort();
    ChromiumLauncher::Options options;
    options.extraArguments << QStringLiteral("--remote-debugging-port=%1").arg(port);
    ChromiumLauncher browser(options);
    const automation::Status started = browser.start();
    ASSERT_TRUE(started.ok()) << started.toString().toStdString();
    auto connection = test_support::connectBrowser(port, 5000);
    ASSERT_NE(connection, nullptr);
    auto session = CdpSession::createPage(connection).valueOr(nullptr);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->navigate(test_support::fixtureUrl("automation/members.html")));
    EXPECT_EQ(readText(session->document(), "TITLE"), "members");
    EXPECT_EQ(test_support::connectBrowser(freePort(), 2000), nullptr);
}

TEST(DebuggingPort, MissingPageOrEndpointGivesNoSession) {
    const quint16 port = freePort();
    ChromiumLauncher::Options options;
    options.extraArguments << QStringLiteral("--remote-debugging-port=%1").arg(port);
    ChromiumLauncher browser(options);
    const automation::Status started = browser.start();
    ASSERT_TRUE(started.ok()) << started.toString().toStdString();
    EXPECT_EQ(test_support::openPageSession(port, uniqueBlank(), 5000), nullptr);
    EXPECT_EQ(test_support::openPageSession(freePort(), "about:blank", 2000), nullptr);
    EXPECT_TRUE(automation::isFailure(test_support::listTargets(freePort(), 2000)));
    // A port where something else answers HTTP is no endpoint either.
    test_support::FixtureServer other(QStringLiteral(FIXTURE_DIR));
    ASSERT_NE(other.port(), 0);
    EXPECT_EQ(test_support::openPageSession(other.port(), "about:blank", 2000), nullptr);
    EXPECT_TRUE(automation::isFailure(test_support::listTargets(other.port(), 2000)));
    EXPECT_EQ(test_support::connectBrowser(other.port(), 2000), nullptr);
}

// An endpoint is reached on the host and port the caller gives, by its http
// address or by its socket address.
struct AddressCase {
    const char* name;
    const char* address;  // %1: the debugging port, %2: the browser socket's path
    std::optional<Failure> failure;
    const char* detailPart = "";
};

void PrintTo(const AddressCase& row, std::ostream* out) { *out << row.name; }

class EndpointAddress : public testing::TestWithParam<AddressCase> {
protected:
    static void SetUpTestSuite() {
        port() = freePort();
        ChromiumLauncher::Options options;
        options.extraArguments << QStringLiteral("--remote-debugging-port=%1").arg(port());
        browser() = std::make_unique<ChromiumLauncher>(options);
        const Status started = browser()->start();
        ASSERT_TRUE(started.ok()) << started.toString().toStdString();
        // The browser socket's path, as the endpoint itself names it.
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/version").arg(port())))));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        socketPath() = QUrl(QJsonDocument::fromJson(reply->readAll())
                                .object()
                                .value("webSocketDebuggerUrl")
                                .toString())
                           .path();
        ASSERT_TRUE(socketPath().startsWith("/devtools/browser/")) << socketPath().toStdString();
    }
    static void TearDownTestSuite() { browser().reset(); }
    static std::unique_ptr<ChromiumLauncher>& browser() {
        static std::unique_ptr<ChromiumLauncher> launched;
        return launched;
    }
    static quint16& port() {
        static quint16 number = 0;
        return number;
    }
    static QString& socketPath() {
        static QString path;
        return path;
    }
};

TEST_P(EndpointAddress, ConnectsOnTheHostGivenOrSaysWhyNot) {
    const AddressCase& row = GetParam();
    ASSERT_TRUE(browser());
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    const quint16 usedPort = row.failure == Failure::Unreachable ? closedPort : port();
    const QUrl address(QString::fromLatin1(row.address).arg(usedPort).arg(socketPath()));
    auto connected = connectEndpoint(address, 5000);
    Status status = connected.status();
    auto connection = std::move(connected).valueOr(nullptr);
    if (row.failure) {
        EXPECT_EQ(connection, nullptr);
        EXPECT_TRUE(status.is(*row.failure)) << status.toString().toStdString();
        EXPECT_TRUE(status.detail().contains(QString::fromLatin1(row.detailPart)))
            << status.toString().toStdString();
        return;
    }
    ASSERT_NE(connection, nullptr) << status.toString().toStdString();
    // A browser-level connection: a page of our own opens there and loads.
    auto created = CdpSession::createPage(connection, 10000);
    ASSERT_TRUE(created.ok()) << created.status().toString().toStdString();
    auto session = created.value();
    const Status loaded = session->navigate(test_support::fixtureUrl("automation/members.html"));
    ASSERT_TRUE(loaded.ok()) << loaded.toString().toStdString();
    EXPECT_EQ(readText(session->document(), "title"), "members");
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, EndpointAddress,
    testing::Values(AddressCase{"HttpOnTheLoopbackAddress", "http://127.0.0.1:%1", std::nullopt},
                    AddressCase{"HttpOnAHostName", "http://localhost:%1", std::nullopt},
                    AddressCase{"SocketOnTheLoopbackAddress", "ws://127.0.0.1:%1%2", std::nullopt},
                    AddressCase{"SocketOnAHostName", "ws://localhost:%1%2", std::nullopt},
                    AddressCase{"NoDevToolsScheme", "ftp://127.0.0.1:%1", Failure::BadArgument,
                                "not a DevTools endpoint"},
                    AddressCase{"NoHost", "http://:%1", Failure::BadArgument,
                                "not a DevTools endpoint"},
                    AddressCase{"NothingListensOverHttp", "http://127.0.0.1:%1",
                                Failure::Unreachable, "cannot reach"},
                    AddressCase{"NothingListensOnTheSocket", "ws://localhost:%1%2",
                                Failure::Unreachable, "cannot open the DevTools socket"}),
    [](const auto& info) { return std::string(info.param.name); });

// A token in an address never shows: every query value and any password are
// masked, the rest of the address stays as it was given.
TEST(EndpointAddressShown, MasksTokensAndKeepsTheRest) {
    const std::pair<const char*, const char*> rows[] = {
        {"ws://pool:3000/?token=s3cret", "ws://pool:3000/?token=***"},
        {"http://pool:3000/?token=s3cret&stealth=1", "http://pool:3000/?token=***&stealth=***"},
        {"http://user:pw@pool:3000/json", "http://user:***@pool:3000/json"},
        {"ws://127.0.0.1:9222/devtools/browser/ab-12",
         "ws://127.0.0.1:9222/devtools/browser/ab-12"},
    };
    for (const auto& [given, shown] : rows) {
        SCOPED_TRACE(given);
        EXPECT_EQ(maskedAddress(QUrl(QString::fromLatin1(given))), QString::fromLatin1(shown));
    }
}

}  // namespace
