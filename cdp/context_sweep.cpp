#include "cdp/context_sweep.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QUrl>

#include "automation/nested_wait.h"
#include "cdp/cdp_connection.h"
#include "cdp/cdp_session.h"

namespace cdp {

using automation::Failure;
using automation::Status;

ContextSweep::ContextSweep(std::shared_ptr<CdpConnection> connection)
    : connection_(std::move(connection)) {
    handler_ = connection_->addEventHandler(
        [this](const QString& method, const QJsonObject& params, const QString&) {
            if (method == QLatin1String("Target.targetCreated") ||
                method == QLatin1String("Target.targetInfoChanged")) {
                const QJsonObject target = params.value("targetInfo").toObject();
                if (target.value("type").toString() == QLatin1String("page"))
                    pages_.insert(target.value("targetId").toString());
                noteAddress(target.value("url").toString());
            } else if (method == QLatin1String("Target.targetDestroyed")) {
                pages_.remove(params.value("targetId").toString());
            } else if (method == QLatin1String("Page.frameNavigated")) {
                // Frames that share their page's process are no targets of
                // their own: their documents are seen here.
                noteAddress(params.value("frame").toObject().value("url").toString());
            }
        });
}

ContextSweep::~ContextSweep() { connection_->removeEventHandler(handler_); }

automation::Result<std::unique_ptr<ContextSweep>> ContextSweep::watch(
    std::shared_ptr<CdpConnection> connection) {
    std::unique_ptr<ContextSweep> sweep(new ContextSweep(connection));
    // The targets already open are reported at once, then every change.
    const automation::Result<QJsonObject> discovering =
        connection->call("Target.setDiscoverTargets", {{"discover", true}});
    if (!discovering.ok())
        return discovering.status().withContext(
            QStringLiteral("the browser does not report its pages"));
    return sweep;
}

void ContextSweep::noteAddress(const QString& address) {
    const QUrl url(address);
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        origins_.insert(url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                     QUrl::RemoveUserInfo)
                            .toString());
    else if (scheme == QLatin1String("file"))
        origins_.insert(QStringLiteral("file://"));
}

namespace {

// The sites that `origin`'s host may belong to, as "scheme://host" without
// the port: the host and each of its parent domains (the browser keys
// storage by the registrable domain, which needs the public suffix list to
// tell; a key that names no site is cleared of nothing).
QStringList possibleSites(const QString& origin) {
    const QUrl url(origin);
    QStringList sites;
    QString host = url.host();
    sites << url.scheme() + QStringLiteral("://") + host;
    if (QHostAddress(host).isNull()) {
        for (qsizetype dot = host.indexOf('.'); dot > 0 && dot + 1 < host.size();
             dot = host.indexOf('.')) {
            host = host.mid(dot + 1);
            sites << url.scheme() + QStringLiteral("://") + host;
        }
    }
    return sites;
}

// The storage keys under which `origin`, framed in a page of another of
// `origins`, kept the storage of a frame of another site: the browser keys
// a frame's storage by the top-level site as well as its origin
// ("origin/^0site"), and clearing an origin clears only its own pages' key.
QStringList partitionedKeys(const QString& origin, const QSet<QString>& origins) {
    QStringList keys;
    const QStringList own = possibleSites(origin);
    for (const QString& top : origins) {
        if (top == origin) continue;
        for (const QString& site : possibleSites(top))
            if (!own.contains(site)) keys << origin + QStringLiteral("/^0") + site;
    }
    return keys;
}

}  // namespace

Status ContextSweep::sweep(const CdpSession& kept, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    const QString keep = kept.targetId();
    for (const QString& page : QSet<QString>(pages_)) {
        if (page == keep) continue;
        const automation::Result<QJsonObject> closed = connection_->call(
            "Target.closeTarget", {{"targetId", page}}, {}, automation::remainingMs(deadline));
        if (!connection_->isConnected())
            return closed.status().withContext(QStringLiteral("a page stayed open"));
        // A page that went on its own meanwhile cannot be closed: that is fine.
        if (!closed.ok()) pages_.remove(page);
    }
    const bool gone = connection_->waitUntil(
        [&] { return pages_.size() <= 1 && (pages_.isEmpty() || pages_.contains(keep)); },
        automation::remainingMs(deadline));
    if (!gone)
        return Status(Failure::TimedOut,
                      QStringLiteral("the pages of the script before did not close"));
    const QString session = kept.sessionId();
    const auto clear = [&](const QString& method, const QJsonObject& params) {
        return connection_->call(method, params, session, automation::remainingMs(deadline))
            .status()
            .withContext(QStringLiteral("what the script before left stayed (%1)").arg(method));
    };
    if (Status cleared = clear("Network.clearBrowserCookies", {}); !cleared.ok()) return cleared;
    if (Status cleared = clear("Network.clearBrowserCache", {}); !cleared.ok()) return cleared;
    for (const QString& origin : origins_) {
        Status cleared =
            clear("Storage.clearDataForOrigin", {{"origin", origin}, {"storageTypes", "all"}});
        if (!cleared.ok()) return cleared;
        for (const QString& key : partitionedKeys(origin, origins_)) {
            cleared = clear("Storage.clearDataForStorageKey",
                            {{"storageKey", key}, {"storageTypes", "all"}});
            if (!cleared.ok()) return cleared;
        }
    }
    origins_.clear();
    return {};
}

}  // namespace cdp
