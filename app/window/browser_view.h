#pragma once

#include <QWebEnginePage>
#include <functional>

class QWebEngineView;
class QWidget;

namespace app {

// Creates the embedded browser of the main window. This is the one place
// where the view and its page are made and where the page gets every script
// it runs: the compatibility layer (in the page's world, and a copy in the
// application's world for the late-bound calls), the late-bound binding of
// embedded::ViewBinding, and the Esc watcher (app/window/browser_escape.h). The view
// opens no debugging endpoint and no socket.
//
// The view starts with no page loaded and at zoom 100 %. It is silent: page
// scripts' alert, confirm and prompt boxes are not shown (confirm and prompt
// answer as if cancelled), console messages are dropped, and requests that
// would need a dialog of the browser (certificate errors, permissions, log-in
// prompts, new windows) are refused, which is the engine's own answer when
// nobody handles them.
QWebEngineView* createBrowserView(QWidget* parent);

// Asked before the view's page follows a navigation that its document
// started (a link, a form); true lets it go on, false stops it. No gate: every
// navigation goes on. The gate runs inside the engine's callback: it may not
// call into the page, only decide and queue what follows.
using NavigationGate =
    std::function<bool(const QUrl& url, QWebEnginePage::NavigationType type, bool mainFrame)>;
void setNavigationGate(QWebEngineView* view, NavigationGate gate);

// Told each console message of the view's page whose text is exactly
// `text` (of any world: the application's own scripts use it to say that
// they have something to take). Other messages stay dropped. It runs inside
// the engine's callback, as the gate does. An empty text or no listener:
// nothing is told.
using ConsoleWake = std::function<void()>;
void setConsoleWake(QWebEngineView* view, const QString& text, ConsoleWake wake);

}  // namespace app
