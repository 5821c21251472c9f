#pragma once

#include <gtest/gtest.h>

#include <QJsonValue>
#include <QString>
#include <memory>
#include <string_view>

#include "automation/automation_object.h"

class QTemporaryDir;
class QWebEngineView;

namespace cdp {
class ChromiumLauncher;
class CdpSession;
}  // namespace cdp

namespace test_support {

// The headless Chromium shared by all tests of this executable: started at
// first use, stopped when the application ends. Null when it cannot start.
cdp::ChromiumLauncher* sharedBrowser();

// The file:// address of a file under tests/fixtures, e.g.
// fixtureUrl("automation/members.html").
QString fixtureUrl(std::string_view relativePath);

// The two backends a page can be driven through: a launched Chromium over
// the DevTools protocol, or the embedded engine's own view.
enum class Backend { Protocol, View };

// The backend that the page operation tests run on: the environment's
// PAGE_BACKEND ("view" for the embedded view; the protocol otherwise), so
// that one test executable runs the same cases on both.
Backend pageTestBackend();
const char* backendName(Backend backend);

// A fresh page, closed on destruction: its own target in the shared
// browser, or an embedded view of its own (a window on the test display,
// made ready as the script maker makes its view). Every load waits for the
// document's load (at most the default bound) and returns the new
// document, empty on failure.
class BrowserPage {
public:
    explicit BrowserPage(Backend backend = Backend::Protocol);
    ~BrowserPage();
    BrowserPage(const BrowserPage&) = delete;
    BrowserPage& operator=(const BrowserPage&) = delete;

    // False when the browser or the page could not be had.
    [[nodiscard]] bool isOpen() const { return session_ != nullptr || view_ != nullptr; }
    [[nodiscard]] Backend backend() const { return backend_; }
    // The protocol session; only for a page of the protocol backend.
    [[nodiscard]] cdp::CdpSession& session() const { return *session_; }
    [[nodiscard]] const std::shared_ptr<cdp::CdpSession>& sharedSession() const { return session_; }

    // Adds a script that runs in every document loaded from now on, before
    // the document's own scripts.
    bool addScriptToNewDocuments(const QString& source);

    automation::AutomationObject loadFixture(std::string_view relativePath);
    // Loads `html` (UTF-8) as a file:// document of its own.
    automation::AutomationObject loadHtml(std::string_view html);
    automation::AutomationObject loadUrl(const QString& url);
    // The current document.
    automation::AutomationObject document();

    // The value of a page expression (promises awaited on the protocol
    // backend), JSON-converted;
    // undefined when it threw or the page did not answer.
    QJsonValue evaluate(std::string_view expression);

    // Remote objects of this page's backend held in this process.
    [[nodiscard]] long liveObjects() const;

private:
    Backend backend_;
    std::shared_ptr<cdp::CdpSession> session_;
    std::unique_ptr<QWebEngineView> view_;
    std::unique_ptr<QTemporaryDir> htmlDir_;
    int htmlFiles_ = 0;
};

// A GoogleTest fixture with a fresh BrowserPage per test.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    [[nodiscard]] BrowserPage& page() { return *page_; }
    automation::AutomationObject loadFixture(std::string_view relativePath) {
        return page_->loadFixture(relativePath);
    }
    automation::AutomationObject loadHtml(std::string_view html) { return page_->loadHtml(html); }
    QJsonValue evaluate(std::string_view expression) { return page_->evaluate(expression); }

private:
    std::unique_ptr<BrowserPage> page_;
};

}  // namespace test_support
