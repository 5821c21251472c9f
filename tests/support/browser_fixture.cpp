/*
 * Test support for driving pages either through a shared headless Chromium over the DevTools
 * protocol or through an embedded QWebEngineView of each page's own. sharedBrowser keeps one
 * launcher alive across tests, and each BrowserPage opens its own target in it or owns a view.
 * Loads and evaluations block in a nested event loop through waitFor until the page answers or the
 * bound passes. BrowserTest builds a protocol-backend page before each test and drops it after.
 */
#include "tests/support/browser_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "cdp/cdp_remote_object.h"
#include "cdp/cdp_session.h"
#include "cdp/chromium_launcher.h"
#include "embedded/view_binding.h"
#include "embedded/view_page.h"
#include "tests/support/event_wait.h"

namespace test_support {

namespace {

// A function-local static, so the launcher slot exists from the first call on; stopSharedBrowser
// empties the same slot.
std::unique_ptr<cdp::ChromiumLauncher>& browserSlot() {
    static std::unique_ptr<cdp::ChromiumLauncher> browser;
    return browser;
}

// The browser must stop while the application (and its event dispatcher)
// still exists, not at static destruction.
void stopSharedBrowser() { browserSlot().reset(); }

}  // namespace

cdp::ChromiumLauncher* sharedBrowser() {
    auto& browser = browserSlot();
    // A launcher that has stopped running is not reused: a fresh one replaces it and is started.
    if (browser && browser->isRunning()) return browser.get();
    browser = std::make_unique<cdp::ChromiumLauncher>();
    if (const automation::Status started = browser->start(); !started.ok()) {
        // The start failure is recorded as a non-fatal GoogleTest failure and the slot is emptied,
        // so the next call tries to start again.
        ADD_FAILURE() << "cannot start Chromium: " << started.toString().toStdString();
        browser.reset();
        return nullptr;
    }
    static bool cleanupRegistered = false;
    // qAddPostRoutine needs a running application; when there is none yet, a later call that finds
    // one registers the routine, and the flag keeps it from being added twice.
    if (!cleanupRegistered && QCoreApplication::instance()) {
        qAddPostRoutine(stopSharedBrowser);
        cleanupRegistered = true;
    }
    return browser.get();
}

QString fixtureUrl(std::string_view relativePath) {
    const QString path =
        QDir(QStringLiteral(FIXTURE_DIR))
            .filePath(QString::fromUtf8(relativePath.data(), qsizetype(relativePath.size())));
    return QUrl::fromLocalFile(path).toString();
}

Backend pageTestBackend() {
    // Only the exact value "view" selects the view; an unset or any other value runs the protocol
    // backend.
    return qgetenv("PAGE_BACKEND") == "view" ? Backend::View : Backend::Protocol;
}

const char* backendName(Backend backend) { return backend == Backend::View ? "view" : "protocol"; }

namespace {

// How long a view gets to load a page or answer an expression.
constexpr int kViewWaitMs = 10000;

}  // namespace

BrowserPage::BrowserPage(Backend backend) : backend_(backend) {
    if (backend_ == Backend::View) {
        view_ = std::make_unique<QWebEngineView>();
        embedded::preparePage(view_->page());
        view_->resize(1000, 700);
        view_->show();
        return;
    }
    // When the browser cannot start or the page cannot be opened, session_ stays null and isOpen
    // reports false.
    if (auto* browser = sharedBrowser()) session_ = browser->newPage().valueOr(nullptr);
}

BrowserPage::~BrowserPage() {
    if (session_) session_->closePage();
}

bool BrowserPage::addScriptToNewDocuments(const QString& source) {
    // A view made ready for the library has the compatibility layer already.
    if (view_) return source.isEmpty() || view_->page() != nullptr;
    return session_ && session_->addScriptToNewDocuments(source);
}

automation::AutomationObject BrowserPage::loadUrl(const QString& url) {
    if (view_) {
        bool finished = false;
        bool succeeded = false;
        // Connected before the load starts so that a quick finish is not missed. The lambda writes
        // to these locals by reference, so the connection is cut before returning.
        const QMetaObject::Connection done =
            QObject::connect(view_->page(), &QWebEnginePage::loadFinished, [&](bool ok) {
                finished = true;
                succeeded = ok;
            });
        view_->load(QUrl(url));
        waitFor([&] { return finished; }, kViewWaitMs);
        QObject::disconnect(done);
        // A load that does not finish within kViewWaitMs leaves succeeded false and gives an empty
        // object, like a failed load.
        if (!succeeded) return {};
        return embedded::ViewBinding::of(view_->page())->document();
    }
    if (!session_ || !session_->navigate(url)) return {};
    return session_->document();
}

long BrowserPage::liveObjects() const {
    return view_ ? embedded::ViewBinding::liveObjects() : cdp::CdpRemoteObject::liveCount();
}

automation::AutomationObject BrowserPage::loadFixture(std::string_view relativePath) {
    return loadUrl(fixtureUrl(relativePath));
}

automation::AutomationObject BrowserPage::loadHtml(std::string_view html) {
    // Each call writes a new file, page1.html, then page2.html and so on, in one temporary
    // directory made on first use and removed with the page, so every load is a distinct address.
    if (!htmlDir_) htmlDir_ = std::make_unique<QTemporaryDir>();
    const QString path = htmlDir_->filePath(QStringLiteral("page%1.html").arg(++htmlFiles_));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(html.data(), qint64(html.size()));
    file.close();
    return loadUrl(QUrl::fromLocalFile(path).toString());
}

automation::AutomationObject BrowserPage::document() {
    if (view_) return embedded::ViewBinding::of(view_->page())->document();
    return session_ ? session_->document() : automation::AutomationObject();
}

QJsonValue BrowserPage::evaluate(std::string_view expression) {
    if (view_) {
        // In the page's own world, as the protocol evaluates. The engine
        // hands the value over itself, so a page that broke its JSON
        // built-ins still answers truly.
        const QString source = QString::fromUtf8(expression.data(), qsizetype(expression.size()));
        bool answered = false;
        QVariant answer;
        // The expression goes in as a JS string literal: QJsonArray{"1+1"} serialises to ["1+1"],
        // and cutting the brackets leaves "1+1" with its quotes and escapes, so eval gets the
        // exact source text; a throw inside it yields undefined.
        view_->page()->runJavaScript(
            QStringLiteral("(function(){try{return eval(%1)}catch(e){return undefined}})()")
                .arg(QString::fromUtf8(
                         QJsonDocument(QJsonArray{source}).toJson(QJsonDocument::Compact))
                         .mid(1)
                         .chopped(1)),
            QWebEngineScript::MainWorld, [&](const QVariant& value) {
                answered = true;
                answer = value;
            });
        // No answer within the bound and an undefined result, which arrives as an invalid
        // QVariant, both give Undefined.
        if (!waitFor([&] { return answered; }, kViewWaitMs) || !answer.isValid())
            return QJsonValue::Undefined;
        return QJsonValue::fromVariant(answer);
    }
    if (!session_) return QJsonValue::Undefined;
    auto value =
        session_->evaluate(QString::fromUtf8(expression.data(), qsizetype(expression.size())));
    // Any alternative of the session's result other than a JSON value, such as a failure status,
    // becomes Undefined.
    if (auto* json = std::get_if<QJsonValue>(&value)) return *json;
    return QJsonValue::Undefined;
}

void BrowserTest::SetUp() {
    page_ = std::make_unique<BrowserPage>();
    // The page uses the default protocol backend; a failed assertion here ends the test before its
    // body runs.
    ASSERT_TRUE(page_->isOpen()) << "no page in the shared Chromium";
}

void BrowserTest::TearDown() { page_.reset(); }

}  // namespace test_support
