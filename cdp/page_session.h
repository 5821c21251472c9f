#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "automation/status.h"
#include "cdp/cdp_session.h"
#include "cdp/endpoint.h"
#include "page/page_host.h"

namespace page {
class WebPage;
}  // namespace page

namespace cdp {

class ChromiumLauncher;

// A browser page that the library drives, ready for WebPage: the one entry
// a user of the library starts with. It opens a page of its own, in a
// Chromium that it launches (over the DevTools pipe, no port opened) or at a
// DevTools endpoint that already listens, installs the compatibility layer
// into every document of the page, navigates and waits for the load, follows
// the navigations that an operation starts, and binds a WebPage to whatever
// document is current.
//
//     auto launched = cdp::PageSession::launch({});
//     if (!launched) ... launched.status().toString() says why
//     cdp::PageSession& session = *launched.value();
//     if (automation::Status loaded = session.navigate("https://example.com/"); !loaded)
//         ... loaded.toString() says why
//     page::WebPage page;
//     session.rebind(page);
//     session.followNavigation([&] { page.clickLink("More", 3); });
//     session.rebind(page);  // the old document is gone after a navigation
//
// Calls are synchronous, as everywhere in the library: they wait in a nested
// event loop on the calling thread. Failures carry their reason in the
// "pageautomation.session" logging category (silent by default) and in the
// Status (or the Result) that the call returns.
class PageSession : public page::PageHost {
public:
    struct LaunchOptions {
        QString executable = QStringLiteral("/usr/bin/chromium");
        bool visible = false;  // a browser window instead of a headless browser
        QStringList extraArguments;
        int startTimeoutMs = 30000;
    };

    // Launches a Chromium and takes the blank page it starts with (focused,
    // as every page the library opens). A failure says why when the browser
    // cannot be started.
    static automation::Result<std::unique_ptr<PageSession>> launch(const LaunchOptions& options);

    // Opens a page of its own at a DevTools endpoint that already listens:
    // "http://host:port" (its /json/version names the browser's socket) or a
    // "ws://host:port/devtools/browser/<id>" address. A
    // "ws://host:port/devtools/page/<id>" address drives that very page
    // instead, which is then left open at the end. The endpoint may be on
    // any host; the address's query (a pool's token) and `headers` go with
    // every request. A failure says why, without the address (the caller
    // knows it, and shows it masked: maskedAddress()), when it is no endpoint,
    // refuses (refusedHttpStatus()) or does not answer within `timeoutMs`.
    static automation::Result<std::unique_ptr<PageSession>> connect(
        const QString& endpoint, int timeoutMs, const HttpHeaders& headers = {});

    // Takes over a page session opened elsewhere (the page stays open at the
    // end unless that session created it). The current document gets the
    // compatibility layer as well as every later one.
    static automation::Result<std::unique_ptr<PageSession>> adopt(
        std::shared_ptr<CdpSession> session);

    // Another page of its own in the same browser or at the same endpoint,
    // for playing one more script beside this one. The browser stays up as
    // long as any of its sessions lives. A failure says why when
    // the browser opens no page.
    automation::Result<std::unique_ptr<PageSession>> openAnotherPage();

    ~PageSession() override;
    PageSession(const PageSession&) = delete;
    PageSession& operator=(const PageSession&) = delete;

    // Loads `address` and waits for the new document's load event, at most
    // `timeoutMs` (< 0: the connection's default). A failure on a network
    // error (Failure::Unreachable), a refused address, a time-out or a lost
    // browser says which, its detail in words for the user.
    automation::Status navigate(const QString& address, int timeoutMs = -1) override;

    // Binds `page` to the page's current document. False, and `page` left
    // unbound, when the page has no document or the browser is known to be
    // gone. The document is asked for once: until the page commits another
    // one, it is bound again without a round trip (so a browser that died
    // since is noticed by the next call on the page, not here).
    bool rebind(page::WebPage& page) override;

    // What followNavigation() saw.
    using Navigation = page::Navigation;
    // Runs `action` (one or more page operations) and, when it started a
    // navigation of the page (a link, a form, a script setting the
    // location), waits for the new document's load, at most `timeoutMs`.
    Navigation followNavigation(const std::function<void()>& action, int timeoutMs = -1) override;

    // Waits `ms` with the event loop running, ending early when the browser
    // goes away; false when it is gone.
    bool idle(int ms) override;

    // The page as a PNG image; empty when it cannot be had.
    QByteArray screenshot() override;

    // Whether the browser still answers on the connection.
    [[nodiscard]] bool isConnected() const override;
    // The launched browser; null for an endpoint.
    [[nodiscard]] ChromiumLauncher* browser() const { return browser_.get(); }
    [[nodiscard]] CdpSession& session() const { return *session_; }

    // Closes the page (when this session opened it) and stops the browser
    // (when it launched it). The destructor does the same.
    void close();

private:
    PageSession() = default;
    // A page this session opened (`session`, or why opening it failed) in
    // `browser` (none for a browser it connected to), made ready for use;
    // it is closed with the session.
    static automation::Result<std::unique_ptr<PageSession>> ownNewPage(
        std::shared_ptr<ChromiumLauncher> browser,
        automation::Result<std::shared_ptr<CdpSession>> session);
    automation::Status prepare();

    std::shared_ptr<ChromiumLauncher> browser_;
    std::shared_ptr<CdpSession> session_;
    bool ownsPage_ = false;
    // The document the last rebind() read, and how many documents the page
    // had committed when it was read.
    automation::AutomationObject document_;
    int documentCommits_ = 0;
};

}  // namespace cdp
