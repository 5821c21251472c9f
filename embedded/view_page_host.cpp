#include "embedded/view_page_host.h"

#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>

#include "automation/nested_wait.h"
#include "embedded/view_binding.h"
#include "page/web_page.h"

namespace embedded {

namespace {

using automation::Failure;
using automation::Status;

// A load that its caller gave no bound gets this long.
constexpr int kDefaultLoadTimeoutMs = 30000;
// How long the tasks that an action queued get to run before the action
// counts as one that started no navigation.
constexpr int kSettleTimeoutMs = 1000;

int orDefault(int timeoutMs) { return timeoutMs < 0 ? kDefaultLoadTimeoutMs : timeoutMs; }

const QString kGone = QStringLiteral("the browser went away");

}  // namespace

ViewPageHost::ViewPageHost(QWebEnginePage* page) : page_(page) {
    if (page == nullptr) return;
    loading_ = QObject::connect(
        page, &QWebEnginePage::loadingChanged, [this](const QWebEngineLoadingInfo& info) {
            switch (info.status()) {
                case QWebEngineLoadingInfo::LoadStartedStatus:
                    ++loads_.started;
                    rendererGone_ = false;
                    break;
                case QWebEngineLoadingInfo::LoadSucceededStatus:
                case QWebEngineLoadingInfo::LoadFailedStatus:
                case QWebEngineLoadingInfo::LoadStoppedStatus:
                    ++loads_.ended;
                    loads_.lastSucceeded =
                        info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
                    loads_.lastError = info.errorString();
                    break;
            }
            automation::wakeWait();
        });
    terminated_ = QObject::connect(page, &QWebEnginePage::renderProcessTerminated, [this] {
        rendererGone_ = true;
        automation::wakeWait();
    });
}

ViewPageHost::~ViewPageHost() {
    QObject::disconnect(loading_);
    QObject::disconnect(terminated_);
}

bool ViewPageHost::isConnected() const { return !page_.isNull() && !rendererGone_; }

bool ViewPageHost::waitForLoadEnd(const Loads& before, int timeoutMs) {
    // A load ends once for each start: the wait is over when a load began
    // after `before` and every one that did has ended.
    return automation::waitNested(
        [&] {
            const int started = loads_.started - before.started;
            return !isConnected() || (started > 0 && loads_.ended - before.ended >= started);
        },
        timeoutMs);
}

Status ViewPageHost::navigate(const QString& address, int timeoutMs) {
    if (!isConnected()) return Status(Failure::Disconnected, kGone);
    const QUrl url(address);
    if (!url.isValid() || url.isRelative())
        return Status(Failure::BadArgument,
                      QStringLiteral("the browser refused to load %1").arg(address));
    const Loads before = loads_;
    page_->load(url);
    const int bound = orDefault(timeoutMs);
    if (!waitForLoadEnd(before, bound)) {
        if (!isConnected()) return Status(Failure::Disconnected, kGone);
        return Status(
            Failure::TimedOut,
            QStringLiteral("%1 did not load within %2 s").arg(address).arg(bound / 1000.0));
    }
    if (!isConnected()) return Status(Failure::Disconnected, kGone);
    if (!loads_.lastSucceeded) {
        const QString why =
            loads_.lastError.isEmpty() ? QStringLiteral("the load failed") : loads_.lastError;
        return Status(Failure::Unreachable, QStringLiteral("cannot load %1: %2").arg(address, why));
    }
    return {};
}

bool ViewPageHost::rebind(page::WebPage& page) {
    page.destroy();
    if (!isConnected()) return false;
    const std::shared_ptr<ViewBinding> binding = ViewBinding::of(page_);
    if (!binding) return false;
    const automation::AutomationObject document = binding->document();
    if (document.isEmpty()) return false;
    return page.attach(&document);
}

page::Navigation ViewPageHost::followNavigation(const std::function<void()>& action,
                                                int timeoutMs) {
    if (!isConnected()) return page::Navigation::Gone;
    const Loads before = loads_;
    action();
    if (!isConnected()) return page::Navigation::Gone;
    if (loads_.started == before.started) {
        // A click's navigation, a form's submission or a script's change of
        // location reaches the page's loading signals after the renderer has
        // run the tasks the action queued: one round trip through the page
        // lets them run first. The answer may come after the wait gave up
        // (a busy page), so it is kept where it can outlive this call.
        const auto answered = std::make_shared<bool>(false);
        page_->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                             [answered](const QVariant&) {
                                 *answered = true;
                                 automation::wakeWait();
                             });
        automation::waitNested(
            [&] { return *answered || !isConnected() || loads_.started > before.started; },
            kSettleTimeoutMs);
        if (!isConnected()) return page::Navigation::Gone;
        if (loads_.started == before.started) return page::Navigation::None;
    }
    if (!waitForLoadEnd(before, orDefault(timeoutMs)))
        return isConnected() ? page::Navigation::TimedOut : page::Navigation::Gone;
    if (!isConnected()) return page::Navigation::Gone;
    return loads_.lastSucceeded ? page::Navigation::Loaded : page::Navigation::Stopped;
}

bool ViewPageHost::idle(int ms) {
    if (!isConnected()) return false;
    if (ms > 0) automation::waitNested([&] { return !isConnected(); }, ms);
    return isConnected();
}

}  // namespace embedded
