/*
 * PageSession drives one page of a Chromium over the DevTools protocol, got by launching a
 * browser, connecting to an endpoint, adopting a session or opening another page on the same
 * connection; each of these, on success, ends in prepare(), which subscribes to the page's events,
 * records the main frame's id and installs the compatibility layer. onEvent counts the main
 * frame's navigation requests, stops and commits, and collects the loader ids whose load event
 * fired; load() and followNavigation() take snapshots of these counters and wait on them to decide
 * how a navigation ended. close() drops the page, and stops a launched browser when no other
 * holder of it is left.
 */
#include "page/page_session.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QUrl>

#include "automation/cdp_connection.h"
#include "automation/cdp_session.h"
#include "automation/chromium_launcher.h"
#include "automation/embedded_endpoint.h"
#include "page/compatibility_layer.h"
#include "page/web_page.h"

// QtWarningMsg enables only warnings and above by default, so the qCInfo lines of this file print
// only when this category is turned on in the logging rules.
Q_LOGGING_CATEGORY(lcPageSession, "scriptmaker.page.session", QtWarningMsg)

namespace page {

namespace {

using automation::CdpResult;
using automation::Failure;
using automation::Status;

// Logs a failure of the session's set-up and hands it to the caller that
// asked for it.
void fail(Status* status, Status failure) {
    // `status` may be null, and the failure is then only logged.
    qCInfo(lcPageSession).noquote() << failure.toString();
    if (status) *status = std::move(failure);
}

// How long the tasks that an action queued get to run before the action
// counts as one that started no navigation. Bounded on its own: a page that
// replaced its timers must not hold the caller for the whole load time-out.
constexpr int kSettleTimeoutMs = 1000;

// At least 1 ms, so a deadline that has already passed still hands the calls below a positive
// time-out.
int remaining(const QDeadlineTimer& deadline) {
    return int(qMax<qint64>(1, deadline.remainingTime()));
}

}  // namespace

// The launcher is held by a shared pointer because openAnotherPage hands the same browser to every
// page opened from this one.
std::unique_ptr<PageSession> PageSession::launch(const LaunchOptions& options, Status* status) {
    automation::ChromiumLauncher::Options launch;
    launch.executable = options.executable;
    launch.headless = !options.visible;
    launch.extraArguments = options.extraArguments;
    launch.startTimeoutMs = options.startTimeoutMs;
    auto browser = std::make_shared<automation::ChromiumLauncher>(launch);
    if (Status started = browser->start(); !started.ok()) {
        fail(status, std::move(started));
        return nullptr;
    }
    Status opened;
    // newPage may give no session; ownNewPage turns that into a failure built from `opened`.
    auto session = browser->newPage(options.startTimeoutMs, &opened);
    return ownNewPage(std::move(browser), std::move(session), opened, status);
}

std::unique_ptr<PageSession> PageSession::connect(const QString& endpoint, int timeoutMs,
                                                  Status* status) {
    const QDeadlineTimer deadline(timeoutMs);
    // StrictMode rejects a malformed endpoint here, before any socket is tried.
    const QUrl url(endpoint, QUrl::StrictMode);
    if (!url.isValid()) {
        fail(status,
             Status(Failure::BadArgument,
                    QStringLiteral("\"%1\" is not a DevTools endpoint: give "
                                   "http://host:port or ws://host:port/devtools/browser/<id>")
                        .arg(endpoint)));
        return nullptr;
    }
    // The automation layer finds the socket (on the host given) and opens it.
    Status connected;
    auto connection = automation::connectEndpoint(url, remaining(deadline), &connected);
    if (!connection) {
        fail(status, std::move(connected));
        return nullptr;
    }
    const bool pageEndpoint =
        (url.scheme() == QLatin1String("ws") || url.scheme() == QLatin1String("wss")) &&
        url.path().startsWith(QLatin1String("/devtools/page/"));
    Status opened;
    auto session =
        pageEndpoint
            ? automation::CdpSession::forPageEndpoint(connection, remaining(deadline), &opened)
            : automation::CdpSession::createPage(connection, remaining(deadline), &opened);
    if (!session) {
        fail(
            status,
            Status(opened.kind().value_or(Failure::Disconnected),
                   QStringLiteral("%1 opened no page for us (%2)").arg(endpoint, opened.detail())));
        return nullptr;
    }
    std::unique_ptr<PageSession> page(new PageSession);
    page->session_ = std::move(session);
    page->ownsPage_ = !pageEndpoint;
    // On failure the unique_ptr destroys the session, and the destructor's close() removes the
    // event handler and closes a page that was opened here.
    if (Status prepared = page->prepare(); !prepared.ok()) {
        fail(status, std::move(prepared));
        return nullptr;
    }
    return page;
}

std::unique_ptr<PageSession> PageSession::adopt(std::shared_ptr<automation::CdpSession> session,
                                                Status* status) {
    // browser_ stays empty, so closing an adopted session never stops a browser.
    if (!session || !session->isConnected()) {
        fail(status, Status(Failure::Disconnected, QStringLiteral("no page session")));
        return nullptr;
    }
    std::unique_ptr<PageSession> page(new PageSession);
    page->session_ = std::move(session);
    if (Status prepared = page->prepare(); !prepared.ok()) {
        fail(status, std::move(prepared));
        return nullptr;
    }
    return page;
}

Status PageSession::prepare() {
    // A connection can carry several sessions, so only events of this session's id reach onEvent;
    // the handler captures `this`, which is why close() removes it before the session goes.
    eventHandler_ = session_->connection().addEventHandler(
        [this](const QString& method, const QJsonObject& params, const QString& sessionId) {
            if (sessionId == session_->sessionId()) onEvent(method, params);
        });
    // Events are later told apart by this main-frame id; a reply that lacks it leaves mainFrame_
    // empty.
    const CdpResult tree = session_->call(QStringLiteral("Page.getFrameTree"));
    if (const auto* result = std::get_if<QJsonObject>(&tree)) {
        mainFrame_ =
            result->value("frameTree").toObject().value("frame").toObject().value("id").toString();
    }
    if (mainFrame_.isEmpty()) {
        const auto* failure = std::get_if<Status>(&tree);
        return Status(failure ? failure->kind().value_or(Failure::BadReply) : Failure::BadReply,
                      QStringLiteral("the page does not tell its frames"));
    }
    // Registered for each later document first, then evaluated in the current one, so both the
    // present and every following document get the layer.
    if (Status added = session_->addScriptToNewDocuments(compatibilityLayerSource()); !added.ok()) {
        return Status(
            added.kind().value_or(Failure::BadReply),
            QStringLiteral("the page refused the compatibility layer (%1)").arg(added.detail()));
    }
    // The document that is already there gets it too (twice is harmless).
    session_->evaluate(compatibilityLayerSource());
    return {};
}

std::unique_ptr<PageSession> PageSession::openAnotherPage(Status* status) {
    if (!isConnected() || session_->sessionId().isEmpty()) {
        fail(status,
             Status(Failure::Disconnected, QStringLiteral("no browser to open another page in")));
        return nullptr;
    }
    Status opened;
    // The new page shares this connection, and shares browser_ as well, so a launched browser
    // outlives whichever of the two pages closes first.
    auto session = automation::CdpSession::createPage(session_->sharedConnection(), -1, &opened);
    return ownNewPage(browser_, std::move(session), opened, status);
}

std::unique_ptr<PageSession> PageSession::ownNewPage(
    std::shared_ptr<automation::ChromiumLauncher> browser,
    std::shared_ptr<automation::CdpSession> session, const Status& opened, Status* status) {
    if (!session) {
        fail(status,
             Status(opened.kind().value_or(Failure::Disconnected),
                    QStringLiteral("the browser opened no page (%1)").arg(opened.detail())));
        return nullptr;
    }
    std::unique_ptr<PageSession> page(new PageSession);
    page->browser_ = std::move(browser);
    page->session_ = std::move(session);
    page->ownsPage_ = true;
    if (Status prepared = page->prepare(); !prepared.ok()) {
        fail(status, std::move(prepared));
        return nullptr;
    }
    return page;
}

PageSession::~PageSession() { close(); }

void PageSession::close() {
    // The last session of a launched browser stops the browser, which
    // closes the page anyway: no need to wait for the page to close first.
    const bool stopsBrowser = browser_ && browser_.use_count() == 1;
    if (session_) {
        // Removed first so that no event reaches onEvent while the session is being torn down.
        session_->connection().removeEventHandler(eventHandler_);
        if (ownsPage_ && !stopsBrowser && session_->isConnected()) session_->closePage();
        session_.reset();
    }
    if (stopsBrowser) browser_->stop();
    browser_.reset();
}

int PageSession::defaultTimeout() const { return session_->connection().defaultTimeout(); }

bool PageSession::isConnected() const { return session_ && session_->isConnected(); }

void PageSession::onEvent(const QString& method, const QJsonObject& params) {
    // Only the main frame's navigations matter: a frame that loads inside
    // the page leaves the document bound.
    if (method == QLatin1String("Page.frameRequestedNavigation")) {
        // Only navigations that stay in this tab count, and a request that gives no disposition is
        // taken as one that does; a navigation into a new tab or window leaves this document in
        // place.
        if (params.value("frameId").toString() == mainFrame_ &&
            params.value("disposition").toString(QStringLiteral("currentTab")) ==
                QLatin1String("currentTab"))
            ++requests_;
    } else if (method == QLatin1String("Page.frameStartedLoading")) {
        if (params.value("frameId").toString() == mainFrame_) ++requests_;
    } else if (method == QLatin1String("Page.frameStoppedLoading") ||
               method == QLatin1String("Page.navigatedWithinDocument")) {
        // A navigation within the document ends there, with no new one.
        if (params.value("frameId").toString() == mainFrame_) ++stops_;
    } else if (method == QLatin1String("Page.frameNavigated")) {
        const QJsonObject frame = params.value("frame").toObject();
        if (frame.value("id").toString() == mainFrame_) {
            // The loader id of the document that committed last; followNavigation matches it
            // against loaded_.
            committed_ = frame.value("loaderId").toString();
            ++commits_;
        }
    } else if (method == QLatin1String("Page.lifecycleEvent")) {
        // Load events are kept by loader id, so a late load event of an older document cannot pass
        // for the new one.
        if (params.value("frameId").toString() == mainFrame_ &&
            params.value("name").toString() == QLatin1String("load"))
            loaded_.insert(params.value("loaderId").toString());
    }
}

// The same as load(), with its failures logged as well.
Status PageSession::navigate(const QString& address, int timeoutMs) {
    Status loaded = load(address, timeoutMs);
    if (!loaded.ok()) qCInfo(lcPageSession).noquote() << loaded.toString();
    return loaded;
}

Status PageSession::load(const QString& address, int timeoutMs) {
    const auto gone = [] {
        return Status(Failure::Disconnected, QStringLiteral("the browser went away"));
    };
    if (!isConnected()) return gone();
    if (timeoutMs < 0) timeoutMs = defaultTimeout();
    const QDeadlineTimer deadline(timeoutMs);
    const auto late = [&] {
        return Status(
            Failure::TimedOut,
            QStringLiteral("%1 did not load within %2 s").arg(address).arg(timeoutMs / 1000.0));
    };
    // Drops the loads of earlier documents so that the set does not grow from one navigation to
    // the next.
    loaded_.clear();
    const CdpResult navigated =
        session_->call(QStringLiteral("Page.navigate"), {{"url", address}}, timeoutMs);
    const auto* result = std::get_if<QJsonObject>(&navigated);
    // A lost browser is reported before a time-out, because a call to a browser that went away may
    // also end by timing out.
    if (!result) {
        const Status& failure = std::get<Status>(navigated);
        if (!isConnected()) return gone();
        if (failure.is(Failure::TimedOut)) return late();
        return Status(failure.kind().value_or(Failure::BadReply),
                      QStringLiteral("the browser refused to load %1").arg(address));
    }
    const QString errorText = result->value("errorText").toString();
    // A non-empty errorText (for example an address that does not resolve) means the browser gave
    // up on the load.
    if (!errorText.isEmpty())
        return Status(Failure::Unreachable,
                      QStringLiteral("cannot load %1: %2").arg(address, errorText));
    // A navigation within the document (a fragment) makes no new document.
    if (!result->contains("loaderId")) return {};
    // Waits for the load event of exactly the document this navigation created, within what is
    // left of the same deadline.
    const QString loader = result->value("loaderId").toString();
    if (session_->connection().waitUntil([&] { return loaded_.contains(loader); },
                                         remaining(deadline)))
        return {};
    return isConnected() ? late() : gone();
}

bool PageSession::rebind(WebPage& page) {
    // Unbound first, so `page` is left unbound on every path that returns false.
    page.destroy();
    if (!isConnected()) return false;
    const automation::AutomationObject document = session_->document();
    if (document.isEmpty()) {
        qCInfo(lcPageSession) << "the page has no document to bind";
        return false;
    }
    return page.attach(&document);
}

PageSession::Navigation PageSession::followNavigation(const std::function<void()>& action,
                                                      int timeoutMs) {
    if (timeoutMs < 0) timeoutMs = defaultTimeout();
    // Snapshots taken before the action: any change in these counters afterwards is put down to
    // the action.
    const int requestsBefore = requests_;
    const int stopsBefore = stops_;
    const int commitsBefore = commits_;
    action();
    if (!isConnected()) return Navigation::Gone;
    const QDeadlineTimer deadline(timeoutMs);
    if (requests_ == requestsBefore) {
        // A form submits, and a script may navigate, from a task of its
        // own: let the tasks that the action queued run before deciding.
        // The answer does not matter (a navigation that commits meanwhile
        // destroys the context the promise lives in).
        session_->call(QStringLiteral("Runtime.evaluate"),
                       {{"expression", "new Promise(r => setTimeout(() => setTimeout(r, 0), 0))"},
                        {"awaitPromise", true}},
                       qMin(remaining(deadline), kSettleTimeoutMs));
        if (!isConnected()) return Navigation::Gone;
        if (requests_ == requestsBefore) return Navigation::None;
    }
    // Loaded needs a new commit and the load event of that commit's loader; stopped needs a stop
    // with no commit, e.g. a Page.navigatedWithinDocument arriving after the request with no
    // Page.frameNavigated.
    const auto loaded = [&] { return commits_ != commitsBefore && loaded_.contains(committed_); };
    const auto stopped = [&] { return commits_ == commitsBefore && stops_ != stopsBefore; };
    session_->connection().waitUntil([&] { return loaded() || stopped(); }, remaining(deadline));
    // Checked before the connection, so a load that arrived just before the browser went away
    // still counts as loaded.
    if (loaded()) return Navigation::Loaded;
    if (!isConnected()) return Navigation::Gone;
    if (stopped()) return Navigation::Stopped;
    qCInfo(lcPageSession) << "a navigation did not load within" << timeoutMs << "ms";
    return Navigation::TimedOut;
}

QByteArray PageSession::screenshot() {
    if (!isConnected()) return {};
    const CdpResult shot =
        session_->call(QStringLiteral("Page.captureScreenshot"), {{"format", "png"}});
    const auto* result = std::get_if<QJsonObject>(&shot);
    if (!result) {
        qCInfo(lcPageSession) << "the page gave no screenshot";
        return {};
    }
    // The reply carries the PNG as base64 text, which is ASCII, so converting it through Latin-1
    // loses nothing.
    return QByteArray::fromBase64(result->value("data").toString().toLatin1());
}

}  // namespace page
