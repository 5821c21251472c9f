/*
 * Drives one page of a browser through a DevTools connection that other sessions may share: each
 * call and post goes out tagged with this session's id, and a handler added in the constructor
 * watches the connection's events for that id. createPage makes a new blank target, attaches to it
 * and owns it, while forPageEndpoint wraps a connection that already speaks to one page. Both run
 * prepare under a single deadline before handing the session out. navigate waits on the load
 * counts or loader ids that the event handler records, and document wraps the page's document in a
 * remote object that keeps the session alive. After closePage every call fails and every post is
 * dropped.
 */
#include "automation/cdp_session.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <algorithm>
#include <limits>

#include "automation/binder.h"
#include "automation/cdp_remote_object.h"
#include "automation/protocol_log.h"

namespace automation {

CdpSession::CdpSession(std::shared_ptr<CdpConnection> connection, QString targetId,
                       QString sessionId, bool ownsTarget)
    : connection_(std::move(connection)),
      targetId_(std::move(targetId)),
      sessionId_(std::move(sessionId)),
      ownsTarget_(ownsTarget) {
    // The handler captures this, so the destructor must remove it before the session goes. Events
    // carrying another session's id, from other pages on the same connection, are ignored.
    eventHandler_ = connection_->addEventHandler(
        [this](const QString& method, const QJsonObject& params, const QString& sessionId) {
            if (sessionId != sessionId_) return;
            if (method == QLatin1String("Page.loadEventFired")) {
                // navigate snapshots this count before it navigates, and waits for the count to
                // change when lifecycle events are off.
                ++loadEvents_;
            } else if (method == QLatin1String("Page.lifecycleEvent") &&
                       params.value("name").toString() == QLatin1String("load")) {
                // Holds the ids of loaders whose document fired its load lifecycle event; navigate
                // clears the set, then waits for its own navigation's id to appear.
                loadedLoaders_.insert(params.value("loaderId").toString());
            } else if (method == QLatin1String("Page.javascriptDialogOpening") && acceptDialogs_) {
                // Nobody can answer a dialog in a headless page, and the page
                // stands still until someone does: accept it at once (a
                // prompt gets its default text).
                connection_->post(
                    "Page.handleJavaScriptDialog",
                    {{"accept", true}, {"promptText", params.value("defaultPrompt").toString()}},
                    sessionId_);
            }
        });
}

// The handler goes first so that no event reaches a destroyed session. An owned target that
// closePage has not closed is closed with a post, which does not wait for the reply.
CdpSession::~CdpSession() {
    connection_->removeEventHandler(eventHandler_);
    if (ownsTarget_ && !closed_) connection_->post("Target.closeTarget", {{"targetId", targetId_}});
}

namespace {

// What is left of a set-up's bound for its next step; at least 1 ms, so that
// a step past the bound still fails by time rather than waiting the default.
int remainingMs(const QDeadlineTimer& deadline) {
    if (deadline.isForever()) return -1;  // each step the connection's default
    // Example: a 5000 ms bound with 1200 ms left gives 1200, an expired bound gives 1, and a
    // larger remainder than an int can hold is cut to the largest int.
    return int(std::clamp<qint64>(deadline.remainingTime(), 1, std::numeric_limits<int>::max()));
}

// A bound the caller gives covers the whole set-up; without one, each step
// waits the connection's default, as every other call does.
QDeadlineTimer setUpDeadline(int timeoutMs) {
    // Example: 3000 gives one 3000 ms timer that createTarget, attachToTarget and prepare all draw
    // from; -1 gives a timer that never expires, so remainingMs passes -1 to each step.
    return timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                         : QDeadlineTimer(timeoutMs, Qt::PreciseTimer);
}

// Hands a set-up's failure to the caller that asked for it, and logs it.
void report(Status* status, Status failure, const QString& sessionId = {}) {
    // The failure is always logged; status may be null when the caller does not want it.
    qCInfo(protocolLog).noquote() << failure.toString() << sessionId;
    if (status) *status = std::move(failure);
}

// A failed step of a set-up, its detail prefixed with what the step was.
Status stepFailed(const QString& step, const Status& failure) {
    // A failure without a kind is reported as a bad reply. The detail reads, for instance, "no new
    // page: cannot attach to target <id>: <the step's detail>".
    return Status(failure.kind().value_or(Failure::BadReply),
                  QStringLiteral("%1: %2").arg(step, failure.detail()));
}

}  // namespace

std::shared_ptr<CdpSession> CdpSession::createPage(std::shared_ptr<CdpConnection> connection,
                                                   int timeoutMs, Status* status) {
    if (!connection) {
        report(status, Status(Failure::Disconnected, QStringLiteral("no browser connection")));
        return nullptr;
    }
    const QDeadlineTimer deadline = setUpDeadline(timeoutMs);
    // Sent without a session id, so it goes to the browser itself rather than to a page.
    const CdpResult created = connection->call("Target.createTarget", {{"url", "about:blank"}}, {},
                                               remainingMs(deadline));
    const auto* target = std::get_if<QJsonObject>(&created);
    if (!target) {
        report(status,
               stepFailed(QStringLiteral("no new page: the browser did not create a target"),
                          std::get<Status>(created)));
        return nullptr;
    }
    const QString targetId = target->value("targetId").toString();
    // flatten puts the new session's messages on this same connection, told apart by the session
    // id that the reply gives.
    const CdpResult attached =
        connection->call("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}}, {},
                         remainingMs(deadline));
    const auto* attachment = std::get_if<QJsonObject>(&attached);
    if (!attachment) {
        report(status,
               stepFailed(QStringLiteral("no new page: cannot attach to target %1").arg(targetId),
                          std::get<Status>(attached)));
        // The target exists but no session owns it, so it is closed here rather than left open.
        connection->post("Target.closeTarget", {{"targetId", targetId}});
        return nullptr;
    }
    // ownsTarget is true, so destroying the session closes the target.
    std::shared_ptr<CdpSession> session(
        new CdpSession(connection, targetId, attachment->value("sessionId").toString(), true));
    // Dialogs are accepted only on pages created here; a session from forPageEndpoint leaves them
    // alone.
    session->setAcceptDialogs(true);
    // On failure the only shared pointer is dropped on return, and its destructor posts the close.
    if (Status prepared = session->prepare(deadline); !prepared.ok()) {  // closes the target
        report(status, std::move(prepared), session->sessionId());
        return nullptr;
    }
    return session;
}

std::shared_ptr<CdpSession> CdpSession::forPageEndpoint(std::shared_ptr<CdpConnection> connection,
                                                        int timeoutMs, Status* status) {
    if (!connection) {
        report(status, Status(Failure::Disconnected, QStringLiteral("no page connection")));
        return nullptr;
    }
    const QDeadlineTimer deadline = setUpDeadline(timeoutMs);
    // The target and session ids are empty and the session does not own the page, so its
    // destructor and closePage never close it.
    std::shared_ptr<CdpSession> session(new CdpSession(std::move(connection), {}, {}, false));
    if (Status prepared = session->prepare(deadline); !prepared.ok()) {
        report(status, std::move(prepared));
        return nullptr;
    }
    return session;
}

Status CdpSession::prepare(const QDeadlineTimer& deadline) {
    // Load events tell navigate() when a document is ready; the binder goes
    // into every later document; a page's content security policy must not
    // stop the library's own scripts. Every step shares the caller's bound.
    const auto outOfTime = [] {
        return Status(Failure::TimedOut, QStringLiteral("page set-up failed: out of time"));
    };
    // Only Page.enable and the binder script are required: their failures end the set-up, while
    // the two later steps may fail without stopping it.
    if (CdpResult enabled = call("Page.enable", {}, remainingMs(deadline));
        const auto* failure = std::get_if<Status>(&enabled))
        return stepFailed(QStringLiteral("page set-up failed: Page.enable"), *failure);
    if (Status added = addScriptToNewDocuments(binder::installScript(), remainingMs(deadline));
        !added.ok())
        return stepFailed(QStringLiteral("page set-up failed: the binder was not added"), added);
    // Checked between steps, so a set-up past its bound reports being out of time instead of
    // making further calls.
    if (deadline.hasExpired()) return outOfTime();
    // When the browser refuses lifecycle events, navigate falls back to counting load events.
    lifecycleEvents_ = std::holds_alternative<QJsonObject>(
        call("Page.setLifecycleEventsEnabled", {{"enabled", true}}, remainingMs(deadline)));
    if (deadline.hasExpired()) return outOfTime();
    // Its reply is not looked at: a page whose policy is not bypassed still gets its session.
    call("Page.setBypassCSP", {{"enabled", true}}, remainingMs(deadline));
    return {};
}

CdpResult CdpSession::call(const QString& method, const QJsonObject& params, int timeoutMs) {
    // A closed session answers with a disconnection at once, without touching the connection.
    if (closed_) {
        Status closed(Failure::Disconnected, QStringLiteral("the page was closed"));
        qCInfo(protocolLog).noquote() << method << "failed:" << closed.toString();
        return closed;
    }
    return connection_->call(method, params, sessionId_, timeoutMs);
}

void CdpSession::post(const QString& method, const QJsonObject& params) {
    if (closed_) return;
    connection_->post(method, params, sessionId_);
}

// False once closePage has run, even while the connection itself is still up.
bool CdpSession::isConnected() const { return !closed_ && connection_->isConnected(); }

Status CdpSession::addScriptToNewDocuments(const QString& source, int timeoutMs) {
    CdpResult added =
        call("Page.addScriptToEvaluateOnNewDocument", {{"source", source}}, timeoutMs);
    // Only a failure matters; the reply's identifier for the script is discarded.
    if (auto* failure = std::get_if<Status>(&added)) return std::move(*failure);
    return {};
}

Status CdpSession::navigate(const QString& url, int timeoutMs) {
    // A negative bound means the connection's default, which then also bounds the wait for the
    // load.
    if (timeoutMs < 0) timeoutMs = connection_->defaultTimeout();
    // The count is taken before the navigation is sent, so a load that arrives while the call
    // waits still counts for this navigation.
    const int loadsBefore = loadEvents_;
    loadedLoaders_.clear();
    // One deadline covers both the navigate call and the wait for its load: with 10000 ms and a
    // call answered after 400 ms, the load may take the remaining 9600.
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    const CdpResult navigated = call("Page.navigate", {{"url", url}}, timeoutMs);
    const auto* result = std::get_if<QJsonObject>(&navigated);
    if (!result) return std::get<Status>(navigated);
    // A navigation the browser could not start, such as to a name that does not resolve, comes
    // back with error text and becomes Failure::Unreachable.
    if (const QString error = result->value("errorText").toString(); !error.isEmpty()) {
        Status failure(Failure::Unreachable, QStringLiteral("cannot load %1: %2").arg(url, error));
        qCInfo(protocolLog).noquote() << failure.toString() << sessionId_;
        return failure;
    }
    // A navigation within the document (a fragment) makes no new document.
    if (!result->contains("loaderId")) return {};
    // With lifecycle events the wait is for the load of this very navigation
    // (its loader), not for a late load of an earlier one.
    const QString loaderId = result->value("loaderId").toString();
    // waitUntil reports whether the condition held before the remaining time ran out; both
    // conditions read fields that the event handler updates.
    const bool loaded =
        lifecycleEvents_ ? connection_->waitUntil([&] { return loadedLoaders_.contains(loaderId); },
                                                  remainingMs(deadline))
                         : connection_->waitUntil([&] { return loadEvents_ != loadsBefore; },
                                                  remainingMs(deadline));
    if (loaded) return {};
    // A wait that ended because the connection dropped is reported as a disconnection, not as a
    // timeout.
    if (!isConnected())
        return Status(Failure::Disconnected, QStringLiteral("the browser went away"));
    // Example: a bound of 2500 ms shows as "2.5 s".
    return Status(Failure::TimedOut,
                  QStringLiteral("%1 did not load within %2 s").arg(url).arg(timeoutMs / 1000.0));
}

AutomationObject CdpSession::document(int timeoutMs) {
    // Without returnByValue, the reply carries a reference (objectId) to the document rather than
    // its value.
    const CdpResult evaluated = call("Runtime.evaluate", {{"expression", "document"}}, timeoutMs);
    const auto* result = std::get_if<QJsonObject>(&evaluated);
    // Every failure here gives an empty holder; the reason goes only to the protocol log.
    if (!result) return {};
    if (result->contains("exceptionDetails")) {
        qCInfo(protocolLog) << "no document: reading it threw" << sessionId_;
        return {};
    }
    const QString objectId = result->value("result").toObject().value("objectId").toString();
    if (objectId.isEmpty()) {
        qCInfo(protocolLog) << "no document: the reply holds no object" << sessionId_;
        return {};
    }
    // The remote object holds the session through shared_from_this, so the session must be owned
    // by a shared pointer, as both factories do, and it lives as long as the object.
    return AutomationObject(std::make_shared<CdpRemoteObject>(shared_from_this(), objectId));
}

std::variant<QJsonValue, Status> CdpSession::evaluate(const QString& expression, int timeoutMs) {
    const CdpResult evaluated = call(
        "Runtime.evaluate",
        {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, timeoutMs);
    if (const auto* failure = std::get_if<Status>(&evaluated)) return *failure;
    const QJsonObject& result = std::get<QJsonObject>(evaluated);
    if (result.contains("exceptionDetails")) {
        const QJsonObject details = result.value("exceptionDetails").toObject();
        const QString thrown =
            details.value("exception").toObject().value("description").toString();
        // The exception's description is preferred; without one, the text of the exception details
        // is used.
        return Status(Failure::Threw, thrown.isEmpty() ? details.value("text").toString() : thrown);
    }
    return result.value("result").toObject().value("value");
}

void CdpSession::closePage() {
    if (closed_) return;
    // Unlike the destructor, this waits for the browser's reply, whose outcome is not checked.
    if (ownsTarget_) connection_->call("Target.closeTarget", {{"targetId", targetId_}});
    // Set even when closing failed, so the session refuses further calls and its destructor does
    // not close the page again.
    closed_ = true;
}

}  // namespace automation
