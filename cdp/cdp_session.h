#pragma once

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <variant>

#include "automation/automation_object.h"
#include "cdp/cdp_connection.h"
#include "page/page_host.h"

namespace cdp {

// One page (a DevTools target) reached over a connection: either a
// flattened session on a browser-level connection (a page we created in a
// browser we launched) or a connection that is itself a page endpoint (the
// embedded engine's view). Owned through shared_ptr: every remote object of
// the page keeps its session alive.
//
// Every new document of the page gets the binder before its own scripts run.
class CdpSession : public std::enable_shared_from_this<CdpSession> {
public:
    // Creates a blank page target on a browser-level connection and attaches
    // to it. A failure says why when the browser does not finish that within
    // `timeoutMs`, which bounds the whole set-up (< 0: each step the
    // connection's default).
    static automation::Result<std::shared_ptr<CdpSession>> createPage(
        const std::shared_ptr<CdpConnection>& connection, int timeoutMs = -1);
    // Takes the one blank page that a browser opens at its start, unattached,
    // as createPage() would a page it creates: a page with its renderer
    // already started. A failure when there is no such page (none, or more
    // than one) or it cannot be attached to.
    static automation::Result<std::shared_ptr<CdpSession>> takeBlankPage(
        const std::shared_ptr<CdpConnection>& connection, int timeoutMs = -1);
    // Uses a connection to a page endpoint (ws://.../devtools/page/<id>); the
    // set-up takes at most `timeoutMs` in all.
    static automation::Result<std::shared_ptr<CdpSession>> forPageEndpoint(
        std::shared_ptr<CdpConnection> connection, int timeoutMs = -1);

    ~CdpSession();
    CdpSession(const CdpSession&) = delete;
    CdpSession& operator=(const CdpSession&) = delete;

    automation::Result<QJsonObject> call(const QString& method, const QJsonObject& params = {},
                                         int timeoutMs = -1);
    void post(const QString& method, const QJsonObject& params = {});

    // Adds a script that runs in every new document of this page (and its
    // frames) before the document's own scripts. Affects documents created
    // after the call. A failure when the browser refused or did not answer.
    automation::Status addScriptToNewDocuments(const QString& source, int timeoutMs = -1);
    // The same, and runs the script in the current document too, in the same
    // round trip. A failure when it was not added; running it now is not
    // checked (a page between documents has none to run it in).
    automation::Status installScript(const QString& source, int timeoutMs = -1);

    // Sends `commands` to this page together, as CdpConnection::callAll().
    std::vector<automation::Result<QJsonObject>> callAll(
        const std::vector<CdpConnection::Command>& commands, int timeoutMs = -1);

    // Navigates the page and waits until the new document's load event, at
    // most `timeoutMs` (< 0: the connection's default). A failure says
    // which, its detail in words for the user: the network error
    // (Failure::Unreachable, "cannot load ..."), the time-out ("... did not
    // load within ... s"), the refusal ("the browser refused to load ...")
    // or the lost browser ("the browser went away").
    automation::Status navigate(const QString& url, int timeoutMs = -1);

    // Learns the page's main frame, so that followNavigation() tells the
    // page's own navigations from those of its frames (the set-up of a page
    // this class opens has mostly learnt it already: then no round trip). A
    // failure when the page does not tell its frames.
    automation::Status trackNavigation(int timeoutMs = -1);

    // What followNavigation() saw.
    using Navigation = page::Navigation;
    // Runs `action` (one or more page operations) and, when it started a
    // navigation of the page's main frame (a link, a form, a script setting
    // the location), waits for the new document's load, at most `timeoutMs`
    // (< 0: the connection's default). Needs trackNavigation() first.
    Navigation followNavigation(const std::function<void()>& action, int timeoutMs = -1);

    // The page's current document; empty when it cannot be had.
    automation::AutomationObject document(int timeoutMs = -1);

    // How many documents the main frame has committed so far: a document
    // read while this stays the same is still the page's current one (a
    // move within the document, or a navigation that has not committed,
    // leaves it in place).
    [[nodiscard]] int documentsCommitted() const { return commits_; }

    // Evaluates `expression` in the page and returns its value as JSON (for
    // tests and tools; page exceptions give Failure::Threw with their text).
    automation::Result<QJsonValue> evaluate(const QString& expression, int timeoutMs = -1);

    // Whether the page's alert, confirm, prompt and before-unload dialogs are
    // accepted as soon as they open. On for pages this session created (a
    // headless page has nobody to answer them, and the page stands still
    // until one is answered); off for a page endpoint, whose embedder shows
    // the dialog to the user.
    void setAcceptDialogs(bool accept) { acceptDialogs_ = accept; }

    // Closes the page target, when this session created it, and waits until
    // it has gone (its pagehide and unload handlers have run), at most
    // `timeoutMs` (< 0: the connection's default). Later calls fail.
    void closePage(int timeoutMs = -1);

    [[nodiscard]] bool isConnected() const;
    [[nodiscard]] const QString& targetId() const { return targetId_; }
    [[nodiscard]] const QString& sessionId() const { return sessionId_; }
    [[nodiscard]] CdpConnection& connection() const { return *connection_; }
    [[nodiscard]] const std::shared_ptr<CdpConnection>& sharedConnection() const {
        return connection_;
    }

private:
    CdpSession(std::shared_ptr<CdpConnection> connection, QString targetId, QString sessionId,
               bool ownsTarget);
    // Attaches to `targetId`, which the session then owns, and prepares it.
    static automation::Result<std::shared_ptr<CdpSession>> takePage(
        const std::shared_ptr<CdpConnection>& connection, const QString& targetId,
        const QDeadlineTimer& deadline);
    automation::Status prepare(const QDeadlineTimer& deadline);
    automation::Status load(const QString& url, int timeoutMs);
    // Takes the main frame from a reply to Page.getFrameTree.
    automation::Status takeFrameTree(const automation::Result<QJsonObject>& tree);

    std::shared_ptr<CdpConnection> connection_;
    QString targetId_;
    QString sessionId_;
    bool ownsTarget_ = false;
    bool closed_ = false;
    bool detached_ = false;  // the browser said the page has gone
    bool acceptDialogs_ = false;
    void onEvent(const QString& method, const QJsonObject& params);

    int loadEvents_ = 0;
    bool lifecycleEvents_ = false;
    QSet<QString> loadedLoaders_;  // loaders whose document fired its load event

    // Navigation of the main frame, as the page's events tell it.
    QString mainFrame_;
    int requests_ = 0;   // navigations requested or loads started
    int stops_ = 0;      // loads that ended, with a document or without
    QString committed_;  // loader of the last document committed
    int commits_ = 0;
    int eventHandler_ = 0;
};

}  // namespace cdp
