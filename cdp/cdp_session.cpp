#include "cdp/cdp_session.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <algorithm>
#include <limits>

#include "automation/binder.h"
#include "automation/nested_wait.h"
#include "cdp/cdp_remote_object.h"
#include "cdp/protocol_log.h"

namespace cdp {

CdpSession::CdpSession(std::shared_ptr<CdpConnection> connection, QString targetId,
                       QString sessionId, bool ownsTarget)
    : connection_(std::move(connection)),
      targetId_(std::move(targetId)),
      sessionId_(std::move(sessionId)),
      ownsTarget_(ownsTarget) {
    eventHandler_ = connection_->addEventHandler(
        [this](const QString& method, const QJsonObject& params, const QString& sessionId) {
            if (sessionId == sessionId_) onEvent(method, params);
            // The browser tells that the page went (closed, or crashed and
            // gone) on its own connection.
            if (sessionId.isEmpty() && !sessionId_.isEmpty() &&
                method == QLatin1String("Target.detachedFromTarget") &&
                params.value("sessionId").toString() == sessionId_)
                detached_ = true;
        });
}

void CdpSession::onEvent(const QString& method, const QJsonObject& params) {
    const auto inMainFrame = [&] {
        return !mainFrame_.isEmpty() && params.value("frameId").toString() == mainFrame_;
    };
    if (method == QLatin1String("Page.loadEventFired")) {
        ++loadEvents_;
    } else if (method == QLatin1String("Page.lifecycleEvent")) {
        if (params.value("name").toString() == QLatin1String("load"))
            loadedLoaders_.insert(params.value("loaderId").toString());
    } else if (method == QLatin1String("Page.javascriptDialogOpening")) {
        // Nobody can answer a dialog in a headless page, and the page stands
        // still until someone does: accept it at once (a prompt gets its
        // default text).
        if (acceptDialogs_)
            connection_->post(
                "Page.handleJavaScriptDialog",
                {{"accept", true}, {"promptText", params.value("defaultPrompt").toString()}},
                sessionId_);
    } else if (method == QLatin1String("Page.frameRequestedNavigation")) {
        // Only the main frame's navigations matter: a frame that loads
        // inside the page leaves the document bound.
        if (inMainFrame() && params.value("disposition").toString(QStringLiteral("currentTab")) ==
                                 QLatin1String("currentTab"))
            ++requests_;
    } else if (method == QLatin1String("Page.frameStartedLoading")) {
        if (inMainFrame()) ++requests_;
    } else if (method == QLatin1String("Page.frameStoppedLoading") ||
               method == QLatin1String("Page.navigatedWithinDocument")) {
        // A navigation within the document ends there, with no new one.
        if (inMainFrame()) ++stops_;
    } else if (method == QLatin1String("Page.frameNavigated")) {
        const QJsonObject frame = params.value("frame").toObject();
        if (!mainFrame_.isEmpty() && frame.value("id").toString() == mainFrame_) {
            committed_ = frame.value("loaderId").toString();
            ++commits_;
        }
    }
}

CdpSession::~CdpSession() {
    connection_->removeEventHandler(eventHandler_);
    if (ownsTarget_ && !closed_) connection_->post("Target.closeTarget", {{"targetId", targetId_}});
}

namespace {

// What is left of a set-up's bound for its next step; at least 1 ms, so that
// a step past the bound still fails by time rather than waiting the default.
// A bound the caller gives covers the whole set-up; without one, each step
// waits the connection's default, as every other call does.
QDeadlineTimer setUpDeadline(int timeoutMs) {
    return timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                         : QDeadlineTimer(timeoutMs, Qt::PreciseTimer);
}

// Logs a set-up's failure on its way to the caller.
automation::Status report(automation::Status failure, const QString& sessionId = {}) {
    qCInfo(protocolLog).noquote() << failure.toString() << sessionId;
    return failure;
}

automation::Status noConnection() {
    return {automation::Failure::Disconnected, QStringLiteral("no browser connection")};
}

// How long the tasks that an action queued get to run before the action
// counts as one that started no navigation. Bounded on its own: a page that
// replaced its timers must not hold the caller for the whole load time-out.
constexpr int kSettleTimeoutMs = 1000;

}  // namespace

automation::Result<std::shared_ptr<CdpSession>> CdpSession::createPage(
    const std::shared_ptr<CdpConnection>& connection, int timeoutMs) {
    if (!connection) return report(noConnection());
    const QDeadlineTimer deadline = setUpDeadline(timeoutMs);
    const QJsonObject blank{{"url", "about:blank"}};
    const automation::Result<QJsonObject> created =
        connection->call("Target.createTarget", blank, {}, automation::remainingMs(deadline));
    const auto* target = std::get_if<QJsonObject>(&created);
    if (!target) {
        return report(created.status().withContext(
            QStringLiteral("no new page: the browser did not create a target")));
    }
    return takePage(connection, target->value("targetId").toString(), deadline);
}

automation::Result<std::shared_ptr<CdpSession>> CdpSession::takeBlankPage(
    const std::shared_ptr<CdpConnection>& connection, int timeoutMs) {
    if (!connection) return report(noConnection());
    const QDeadlineTimer deadline = setUpDeadline(timeoutMs);
    const automation::Result<QJsonObject> listed =
        connection->call("Target.getTargets", {}, {}, automation::remainingMs(deadline));
    const auto* targets = std::get_if<QJsonObject>(&listed);
    if (!targets) return report(listed.status().withContext(QStringLiteral("no list of pages")));
    QStringList blank;
    for (const QJsonValue value : targets->value("targetInfos").toArray()) {
        const QJsonObject target = value.toObject();
        if (target.value("type").toString() == QLatin1String("page") &&
            target.value("url").toString() == QLatin1String("about:blank") &&
            !target.value("attached").toBool())
            blank << target.value("targetId").toString();
    }
    if (blank.size() != 1) {
        return report(automation::Status(
            automation::Failure::BadReply,
            QStringLiteral("no page to take: %1 blank pages unattached").arg(blank.size())));
    }
    return takePage(connection, blank.first(), deadline);
}

automation::Result<std::shared_ptr<CdpSession>> CdpSession::takePage(
    const std::shared_ptr<CdpConnection>& connection, const QString& targetId,
    const QDeadlineTimer& deadline) {
    const automation::Result<QJsonObject> attached =
        connection->call("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}}, {},
                         automation::remainingMs(deadline));
    const auto* attachment = std::get_if<QJsonObject>(&attached);
    if (!attachment) {
        connection->post("Target.closeTarget", {{"targetId", targetId}});
        return report(attached.status().withContext(
            QStringLiteral("no new page: cannot attach to target %1").arg(targetId)));
    }
    std::shared_ptr<CdpSession> session(
        new CdpSession(connection, targetId, attachment->value("sessionId").toString(), true));
    session->setAcceptDialogs(true);
    // A page of ours behaves as the focused one whether or not its window
    // has the focus: a headless browser gives it to a page it opens only
    // now and then, and never to the page it starts with.
    session->post("Emulation.setFocusEmulationEnabled", {{"enabled", true}});
    if (automation::Status prepared = session->prepare(deadline);
        !prepared.ok()) {  // closes the target
        return report(std::move(prepared), session->sessionId());
    }
    return session;
}

automation::Result<std::shared_ptr<CdpSession>> CdpSession::forPageEndpoint(
    std::shared_ptr<CdpConnection> connection, int timeoutMs) {
    if (!connection) {
        return report(automation::Status(automation::Failure::Disconnected,
                                         QStringLiteral("no page connection")));
    }
    const QDeadlineTimer deadline = setUpDeadline(timeoutMs);
    std::shared_ptr<CdpSession> session(new CdpSession(std::move(connection), {}, {}, false));
    if (automation::Status prepared = session->prepare(deadline); !prepared.ok()) {
        return report(std::move(prepared));
    }
    return session;
}

automation::Status CdpSession::prepare(const QDeadlineTimer& deadline) {
    // Load events tell navigate() when a document is ready; the binder goes
    // into every later document; a page's content security policy must not
    // stop the library's own scripts; the main frame tells the page's own
    // navigations from its frames'. The page takes the steps in order, so
    // they go together, in one round trip within the caller's bound.
    const std::vector<CdpConnection::Command> steps{
        {QStringLiteral("Page.enable"), {}},
        {QStringLiteral("Page.addScriptToEvaluateOnNewDocument"),
         {{"source", automation::binder::installScript()}}},
        {QStringLiteral("Page.setLifecycleEventsEnabled"), {{"enabled", true}}},
        {QStringLiteral("Page.setBypassCSP"), {{"enabled", true}}},
        {QStringLiteral("Page.getFrameTree"), {}}};
    const auto done = callAll(steps, automation::remainingMs(deadline));
    if (!done[0].ok())
        return done[0].status().withContext(QStringLiteral("page set-up failed: Page.enable"));
    if (!done[1].ok())
        return done[1].status().withContext(
            QStringLiteral("page set-up failed: the binder was not added"));
    lifecycleEvents_ = done[2].ok();
    // The main frame, for trackNavigation(), which asks again should the
    // page not have told it here.
    takeFrameTree(done[4]);
    return {};
}

std::vector<automation::Result<QJsonObject>> CdpSession::callAll(
    const std::vector<CdpConnection::Command>& commands, int timeoutMs) {
    if (closed_) {
        std::vector<automation::Result<QJsonObject>> refused;
        for (const CdpConnection::Command& command : commands) {
            qCInfo(protocolLog).noquote() << command.method << "failed: the page was closed";
            refused.emplace_back(automation::Status(automation::Failure::Disconnected,
                                                    QStringLiteral("the page was closed")));
        }
        return refused;
    }
    return connection_->callAll(commands, sessionId_, timeoutMs);
}

automation::Result<QJsonObject> CdpSession::call(const QString& method, const QJsonObject& params,
                                                 int timeoutMs) {
    if (closed_) {
        automation::Status closed(automation::Failure::Disconnected,
                                  QStringLiteral("the page was closed"));
        qCInfo(protocolLog).noquote() << method << "failed:" << closed.toString();
        return closed;
    }
    return connection_->call(method, params, sessionId_, timeoutMs);
}

void CdpSession::post(const QString& method, const QJsonObject& params) {
    if (closed_) return;
    connection_->post(method, params, sessionId_);
}

bool CdpSession::isConnected() const { return !closed_ && connection_->isConnected(); }

automation::Status CdpSession::addScriptToNewDocuments(const QString& source, int timeoutMs) {
    automation::Result<QJsonObject> added =
        call("Page.addScriptToEvaluateOnNewDocument", {{"source", source}}, timeoutMs);
    if (auto* failure = std::get_if<automation::Status>(&added)) return std::move(*failure);
    return {};
}

automation::Status CdpSession::installScript(const QString& source, int timeoutMs) {
    const std::vector<CdpConnection::Command> steps{
        {QStringLiteral("Page.addScriptToEvaluateOnNewDocument"), {{"source", source}}},
        {QStringLiteral("Runtime.evaluate"), {{"expression", source}, {"returnByValue", true}}}};
    auto done = callAll(steps, timeoutMs);
    if (auto* failure = std::get_if<automation::Status>(&done[0])) return std::move(*failure);
    return {};
}

automation::Status CdpSession::navigate(const QString& url, int timeoutMs) {
    automation::Status loaded = load(url, timeoutMs);
    if (!loaded.ok()) qCInfo(protocolLog).noquote() << loaded.toString() << sessionId_;
    return loaded;
}

automation::Status CdpSession::load(const QString& url, int timeoutMs) {
    const auto gone = [] {
        return automation::Status(automation::Failure::Disconnected,
                                  QStringLiteral("the browser went away"));
    };
    if (!isConnected()) return gone();
    if (timeoutMs < 0) timeoutMs = connection_->defaultTimeout();
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    const auto late = [&] {
        return automation::Status(
            automation::Failure::TimedOut,
            QStringLiteral("%1 did not load within %2 s").arg(url).arg(timeoutMs / 1000.0));
    };
    const int loadsBefore = loadEvents_;
    loadedLoaders_.clear();
    const automation::Result<QJsonObject> navigated =
        call("Page.navigate", {{"url", url}}, timeoutMs);
    const auto* result = std::get_if<QJsonObject>(&navigated);
    if (!result) {
        const automation::Status& failure = std::get<automation::Status>(navigated);
        if (!isConnected()) return gone();
        if (failure.is(automation::Failure::TimedOut)) return late();
        return automation::Status(failure.kind().value_or(automation::Failure::BadReply),
                                  QStringLiteral("the browser refused to load %1").arg(url));
    }
    if (const QString error = result->value("errorText").toString(); !error.isEmpty())
        return automation::Status(automation::Failure::Unreachable,
                                  QStringLiteral("cannot load %1: %2").arg(url, error));
    // A navigation within the document (a fragment) makes no new document.
    if (!result->contains("loaderId")) return {};
    // With lifecycle events the wait is for the load of this very navigation
    // (its loader), not for a late load of an earlier one.
    const QString loaderId = result->value("loaderId").toString();
    const bool loaded =
        lifecycleEvents_ ? connection_->waitUntil([&] { return loadedLoaders_.contains(loaderId); },
                                                  automation::remainingMs(deadline))
                         : connection_->waitUntil([&] { return loadEvents_ != loadsBefore; },
                                                  automation::remainingMs(deadline));
    if (loaded) return {};
    return isConnected() ? late() : gone();
}

automation::Status CdpSession::trackNavigation(int timeoutMs) {
    if (!mainFrame_.isEmpty()) return {};  // the set-up has learnt it
    return takeFrameTree(call(QStringLiteral("Page.getFrameTree"), {}, timeoutMs));
}

automation::Status CdpSession::takeFrameTree(const automation::Result<QJsonObject>& tree) {
    if (const auto* result = std::get_if<QJsonObject>(&tree)) {
        mainFrame_ =
            result->value("frameTree").toObject().value("frame").toObject().value("id").toString();
    }
    if (!mainFrame_.isEmpty()) return {};
    const auto* failure = std::get_if<automation::Status>(&tree);
    return automation::Status(failure ? failure->kind().value_or(automation::Failure::BadReply)
                                      : automation::Failure::BadReply,
                              QStringLiteral("the page does not tell its frames"));
}

CdpSession::Navigation CdpSession::followNavigation(const std::function<void()>& action,
                                                    int timeoutMs) {
    if (timeoutMs < 0) timeoutMs = connection_->defaultTimeout();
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
        call(QStringLiteral("Runtime.evaluate"),
             {{"expression", "new Promise(r => setTimeout(() => setTimeout(r, 0), 0))"},
              {"awaitPromise", true}},
             qMin(automation::remainingMs(deadline), kSettleTimeoutMs));
        if (!isConnected()) return Navigation::Gone;
        if (requests_ == requestsBefore) return Navigation::None;
    }
    const auto loaded = [&] {
        return commits_ != commitsBefore && loadedLoaders_.contains(committed_);
    };
    const auto stopped = [&] { return commits_ == commitsBefore && stops_ != stopsBefore; };
    connection_->waitUntil([&] { return loaded() || stopped(); },
                           automation::remainingMs(deadline));
    if (loaded()) return Navigation::Loaded;
    if (!isConnected()) return Navigation::Gone;
    if (stopped()) return Navigation::Stopped;
    qCInfo(protocolLog) << "a navigation did not load within" << timeoutMs << "ms" << sessionId_;
    return Navigation::TimedOut;
}

automation::AutomationObject CdpSession::document(int timeoutMs) {
    const automation::Result<QJsonObject> evaluated =
        call("Runtime.evaluate", {{"expression", "document"}}, timeoutMs);
    const auto* result = std::get_if<QJsonObject>(&evaluated);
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
    return automation::AutomationObject(
        std::make_shared<CdpRemoteObject>(shared_from_this(), objectId));
}

automation::Result<QJsonValue> CdpSession::evaluate(const QString& expression, int timeoutMs) {
    const automation::Result<QJsonObject> evaluated = call(
        "Runtime.evaluate",
        {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, timeoutMs);
    if (const auto* failure = std::get_if<automation::Status>(&evaluated)) return *failure;
    const QJsonObject& result = std::get<QJsonObject>(evaluated);
    if (result.contains("exceptionDetails")) {
        const QJsonObject details = result.value("exceptionDetails").toObject();
        const QString thrown =
            details.value("exception").toObject().value("description").toString();
        return automation::Status(automation::Failure::Threw,
                                  thrown.isEmpty() ? details.value("text").toString() : thrown);
    }
    return result.value("result").toObject().value("value");
}

void CdpSession::closePage(int timeoutMs) {
    if (closed_) return;
    if (ownsTarget_ && connection_->call("Target.closeTarget", {{"targetId", targetId_}}).ok() &&
        !sessionId_.isEmpty()) {
        // The page closes after the reply: its pagehide and unload handlers
        // run first, and the session ends when it has gone.
        connection_->waitUntil([this] { return detached_; }, timeoutMs);
    }
    closed_ = true;
}

}  // namespace cdp
