#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include "page/page_host.h"

class QWebEnginePage;

namespace embedded {

// A page of the embedded engine as a host for played operations: the same
// step code that plays a script in a launched browser plays it here, in the
// page that the user sees. The page must have been made ready with
// preparePage() before it loaded anything.
//
// Navigations are learnt from the page's loading signals; a page that is
// destroyed, or whose renderer process ended, counts as a browser gone.
// Screenshots are left to whoever owns the view (a page alone paints
// nothing), so screenshot() gives nothing.
class ViewPageHost final : public page::PageHost {
public:
    explicit ViewPageHost(QWebEnginePage* page);
    ~ViewPageHost() override;
    ViewPageHost(const ViewPageHost&) = delete;
    ViewPageHost& operator=(const ViewPageHost&) = delete;

    automation::Status navigate(const QString& address, int timeoutMs = -1) override;
    bool rebind(page::WebPage& page) override;
    page::Navigation followNavigation(const std::function<void()>& action,
                                      int timeoutMs = -1) override;
    bool idle(int ms) override;
    QByteArray screenshot() override { return {}; }
    [[nodiscard]] bool isConnected() const override;

private:
    // What the page's loading signals said, counted so that a wait can tell
    // the loads that began after it from earlier ones.
    struct Loads {
        int started = 0;
        int ended = 0;
        bool lastSucceeded = false;
        QString lastError;
    };
    bool waitForLoadEnd(const Loads& before, int timeoutMs);

    QPointer<QWebEnginePage> page_;
    Loads loads_;
    bool rendererGone_ = false;
    QMetaObject::Connection loading_;
    QMetaObject::Connection terminated_;
};

}  // namespace embedded
