/*
 * Reaches a browser's DevTools endpoint on 127.0.0.1. listTargets fetches and parses /json/list;
 * openPage takes the first page target whose given field matches, opens its WebSocket and builds a
 * page session over a connection on it. openPageSession matches by url and openPageSessionById by
 * id, while connectBrowser goes to the browser-level socket through connectEndpoint.
 */
#include "tests/support/endpoint_helpers.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "automation/nested_wait.h"
#include "cdp/cdp_connection.h"
#include "cdp/cdp_session.h"
#include "cdp/endpoint.h"
#include "cdp/websocket_transport.h"

namespace test_support {

automation::Result<QJsonArray> listTargets(quint16 port, int timeoutMs) {
    auto body =
        cdp::httpGet(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port)), timeoutMs);
    if (const auto* failure = std::get_if<automation::Status>(&body)) {
        // A listing that cannot be had means no endpoint there.
        return failure->is(automation::Failure::Unreachable) ? automation::Failure::Disconnected
                                                             : *failure->kind();
    }
    // A body that does not parse, or parses to anything but an array, is reported as BadReply.
    const QJsonDocument document = QJsonDocument::fromJson(std::get<QByteArray>(body));
    if (!document.isArray()) return automation::Failure::BadReply;
    return document.array();
}

namespace {

// A socket address from a listing, accepted only on this very endpoint: a
// listing that points elsewhere is not followed.
std::unique_ptr<cdp::WebSocketTransport> openSocket(const QString& address, quint16 port,
                                                    int timeoutMs) {
    const QUrl url(address);
    // An empty address, which openPage passes when no target matched, is refused here too, before
    // any socket is made.
    if (address.isEmpty() || url.host() != QLatin1String("127.0.0.1") || url.port() != port)
        return nullptr;
    auto transport = std::make_unique<cdp::WebSocketTransport>();
    if (!transport->open(url, timeoutMs)) return nullptr;
    return transport;
}

std::shared_ptr<cdp::CdpSession> openPage(quint16 port, int timeoutMs, const QString& field,
                                          const QString& wanted) {
    // One deadline spans the whole call: the listing may use the full timeout, and the socket and
    // the session share only what is left of it.
    const QDeadlineTimer deadline(timeoutMs);
    auto targets = listTargets(port, timeoutMs);
    const auto* list = std::get_if<QJsonArray>(&targets);
    if (!list) return nullptr;
    QString socketUrl;
    for (const QJsonValue& entry : *list) {
        const QJsonObject target = entry.toObject();
        // Only targets of type page count, and when several carry the wanted value the first
        // listed wins.
        if (target.value("type").toString() == QLatin1String("page") &&
            target.value(field).toString() == wanted) {
            socketUrl = target.value("webSocketDebuggerUrl").toString();
            break;
        }
    }
    auto transport = openSocket(socketUrl, port, automation::remainingMs(deadline));
    if (!transport) return nullptr;
    auto connection = std::make_shared<cdp::CdpConnection>(std::move(transport));
    // A session that cannot be set up in the remaining time gives null, as does every earlier
    // failure on this path.
    return cdp::CdpSession::forPageEndpoint(connection, automation::remainingMs(deadline))
        .valueOr(nullptr);
}

}  // namespace

std::shared_ptr<cdp::CdpSession> openPageSession(quint16 port, const QString& url, int timeoutMs) {
    return openPage(port, timeoutMs, QStringLiteral("url"), url);
}

std::shared_ptr<cdp::CdpConnection> connectBrowser(quint16 port, int timeoutMs) {
    return cdp::connectEndpoint(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), timeoutMs)
        .valueOr(nullptr);
}

std::shared_ptr<cdp::CdpSession> openPageSessionById(quint16 port, const QString& targetId,
                                                     int timeoutMs) {
    return openPage(port, timeoutMs, QStringLiteral("id"), targetId);
}

}  // namespace test_support
