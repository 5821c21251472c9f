#include "cdp/page_session.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QUrl>

#include "automation/nested_wait.h"
#include "cdp/cdp_connection.h"
#include "cdp/cdp_session.h"
#include "cdp/chromium_launcher.h"
#include "cdp/endpoint.h"
#include "page/compatibility_layer.h"
#include "page/web_page.h"

Q_LOGGING_CATEGORY(lcPageSession, "pageautomation.session", QtWarningMsg)

namespace cdp {

namespace {

using automation::Failure;
using automation::Status;

// How long closing a page may wait for the page to go.
constexpr int kPageCloseTimeoutMs = 2000;

// Logs a failure of the session's set-up on its way to the caller.
Status fail(Status failure) {
    qCInfo(lcPageSession).noquote() << failure.toString();
    return failure;
}

}  // namespace

automation::Result<std::unique_ptr<PageSession>> PageSession::launch(const LaunchOptions& options) {
    ChromiumLauncher::Options launch;
    launch.executable = options.executable;
    launch.headless = !options.visible;
    launch.extraArguments = options.extraArguments;
    launch.startTimeoutMs = options.startTimeoutMs;
    auto browser = std::make_shared<ChromiumLauncher>(launch);
    if (Status started = browser->start(); !started.ok()) return fail(std::move(started));
    // The page first: the order in which a call's arguments are made is
    // unspecified, and the browser moves into the session.
    auto page = browser->newPage(options.startTimeoutMs);
    return ownNewPage(std::move(browser), std::move(page));
}

automation::Result<std::unique_ptr<PageSession>> PageSession::connect(const QString& endpoint,
                                                                      int timeoutMs,
                                                                      const HttpHeaders& headers) {
    const QDeadlineTimer deadline(timeoutMs);
    const QUrl url(endpoint, QUrl::StrictMode);
    if (!url.isValid())
        return fail(
            Status(Failure::BadArgument,
                   QStringLiteral("not a DevTools endpoint: give "
                                  "http://host:port or ws://host:port/devtools/browser/<id>")));
    // The protocol backend finds the socket (on the host given) and opens it.
    auto connection = connectEndpoint(url, automation::remainingMs(deadline), headers);
    if (!connection.ok()) return fail(connection.status());
    const bool pageEndpoint =
        (url.scheme() == QLatin1String("ws") || url.scheme() == QLatin1String("wss")) &&
        url.path().startsWith(QLatin1String("/devtools/page/"));
    auto session =
        pageEndpoint
            ? CdpSession::forPageEndpoint(connection.value(), automation::remainingMs(deadline))
            : CdpSession::createPage(connection.value(), automation::remainingMs(deadline));
    if (!session.ok()) {
        const Status opened = session.status();
        return fail(Status(
            opened.kind().value_or(Failure::Disconnected),
            QStringLiteral("the endpoint opened no page for us (%1)").arg(opened.message())));
    }
    std::unique_ptr<PageSession> page(new PageSession);
    page->session_ = std::move(session.value());
    page->ownsPage_ = !pageEndpoint;
    if (Status prepared = page->prepare(); !prepared.ok()) return fail(std::move(prepared));
    return page;
}

automation::Result<std::unique_ptr<PageSession>> PageSession::adopt(
    std::shared_ptr<CdpSession> session) {
    if (!session || !session->isConnected())
        return fail(Status(Failure::Disconnected, QStringLiteral("no page session")));
    std::unique_ptr<PageSession> page(new PageSession);
    page->session_ = std::move(session);
    if (Status prepared = page->prepare(); !prepared.ok()) return fail(std::move(prepared));
    return page;
}

automation::Status PageSession::prepare() {
    if (automation::Status tracked = session_->trackNavigation(); !tracked.ok()) return tracked;
    // The document that is already there gets the layer too (twice is
    // harmless).
    if (automation::Status added = session_->installScript(page::compatibilityLayerSource());
        !added.ok()) {
        return automation::Status(
            added.kind().value_or(automation::Failure::BadReply),
            QStringLiteral("the page refused the compatibility layer (%1)").arg(added.message()));
    }
    return {};
}

automation::Result<std::unique_ptr<PageSession>> PageSession::openAnotherPage() {
    if (!isConnected() || session_->sessionId().isEmpty())
        return fail(
            Status(Failure::Disconnected, QStringLiteral("no browser to open another page in")));
    return ownNewPage(browser_, CdpSession::createPage(session_->sharedConnection()));
}

automation::Result<std::unique_ptr<PageSession>> PageSession::ownNewPage(
    std::shared_ptr<ChromiumLauncher> browser,
    automation::Result<std::shared_ptr<CdpSession>> session) {
    if (!session.ok()) {
        const Status opened = session.status();
        return fail(
            Status(opened.kind().value_or(Failure::Disconnected),
                   QStringLiteral("the browser opened no page (%1)").arg(opened.message())));
    }
    std::unique_ptr<PageSession> page(new PageSession);
    page->browser_ = std::move(browser);
    page->session_ = std::move(session.value());
    page->ownsPage_ = true;
    if (Status prepared = page->prepare(); !prepared.ok()) return fail(std::move(prepared));
    return page;
}

PageSession::~PageSession() { close(); }

void PageSession::close() {
    // The page is closed, and waited for, even when the browser is stopped
    // next: stopping ends the browser at once, which would leave the page's
    // pagehide and unload handlers no time to run.
    const bool stopsBrowser = browser_ && browser_.use_count() == 1;
    document_.release();
    if (session_) {
        if (ownsPage_ && session_->isConnected()) session_->closePage(kPageCloseTimeoutMs);
        session_.reset();
    }
    if (stopsBrowser) browser_->stop();
    browser_.reset();
}

bool PageSession::isConnected() const { return session_ && session_->isConnected(); }

bool PageSession::idle(int ms) {
    if (!isConnected()) return false;
    if (ms > 0) {
        CdpConnection& connection = session_->connection();
        connection.waitUntil([&] { return !connection.isConnected(); }, ms);
    }
    return isConnected();
}

automation::Status PageSession::navigate(const QString& address, int timeoutMs) {
    automation::Status loaded = session_
                                    ? session_->navigate(address, timeoutMs)
                                    : automation::Status(automation::Failure::Disconnected,
                                                         QStringLiteral("the browser went away"));
    if (!loaded.ok()) qCInfo(lcPageSession).noquote() << loaded.toString();
    return loaded;
}

bool PageSession::rebind(page::WebPage& page) {
    page.destroy();
    if (!isConnected()) return false;
    // A document stays current until the page commits another one, which
    // its events tell: until then the one read last time is bound again
    // without asking the page. Should a commit's event come only after a
    // call on the old document has failed, that call fails as it would have
    // right after a fresh read, and the next binding reads the new one.
    const int commits = session_->documentsCommitted();
    if (document_.isEmpty() || commits != documentCommits_) {
        document_ = session_->document();
        documentCommits_ = commits;
    }
    if (document_.isEmpty()) {
        qCInfo(lcPageSession) << "the page has no document to bind";
        return false;
    }
    return page.attach(&document_);
}

PageSession::Navigation PageSession::followNavigation(const std::function<void()>& action,
                                                      int timeoutMs) {
    if (!isConnected()) {
        action();
        return Navigation::Gone;
    }
    return session_->followNavigation(action, timeoutMs);
}

QByteArray PageSession::screenshot() {
    if (!isConnected()) return {};
    const automation::Result<QJsonObject> shot =
        session_->call(QStringLiteral("Page.captureScreenshot"), {{"format", "png"}});
    const auto* result = std::get_if<QJsonObject>(&shot);
    if (!result) {
        qCInfo(lcPageSession) << "the page gave no screenshot";
        return {};
    }
    return QByteArray::fromBase64(result->value("data").toString().toLatin1());
}

}  // namespace cdp
