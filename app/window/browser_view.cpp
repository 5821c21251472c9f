/*
 * Builds the main window's browser around a page subclass that swallows dialogs and console output
 * and carries two hooks set later, a navigation gate and a console wake. createBrowserView
 * prepares the page, adds the Esc watcher's script and sets zoom; the two setters reach the hooks
 * by casting the view's current page back to that subclass, so they do nothing for a view whose
 * page came from elsewhere.
 */
#include "app/window/browser_view.h"

#include <QWebEnginePage>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "app/window/browser_escape.h"
#include "embedded/view_page.h"

namespace app {

namespace {

class SilentPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptAlert(const QUrl&, const QString&) override {}
    // Returning false answers confirm and prompt as if the user cancelled.
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override {
        // Only an exact match on a non-empty text calls the wake.
        if (wake && !wakeText.isEmpty() && message == wakeText) wake();
    }
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool mainFrame) override {
        // A refusing gate stops the navigation before the base class is asked.
        if (gate && !gate(url, type, mainFrame)) return false;
        return QWebEnginePage::acceptNavigationRequest(url, type, mainFrame);
    }

public:
    NavigationGate gate;
    QString wakeText;
    ConsoleWake wake;
};

}  // namespace

void setNavigationGate(QWebEngineView* view, NavigationGate gate) {
    if (auto* page = view ? dynamic_cast<SilentPage*>(view->page()) : nullptr)
        page->gate = std::move(gate);
}

void setConsoleWake(QWebEngineView* view, const QString& text, ConsoleWake wake) {
    if (auto* page = view ? dynamic_cast<SilentPage*>(view->page()) : nullptr) {
        page->wakeText = text;
        page->wake = std::move(wake);
    }
}

QWebEngineView* createBrowserView(QWidget* parent) {
    auto* view = new QWebEngineView(parent);
    auto* page = new SilentPage(view);
    embedded::preparePage(page);
    page->scripts().insert(escapeWatcherScript());
    view->setPage(page);
    view->setZoomFactor(1.0);
    return view;
}

}  // namespace app
