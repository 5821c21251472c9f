/*
 * Finds and opens DevTools endpoints. httpGet fetches a small JSON listing over HTTP inside a
 * nested wait, listTargets reads a loopback endpoint's page list, and openPage picks one page from
 * that list, opens its socket and hands the connection to CdpSession::forPageEndpoint.
 * connectEndpoint turns an http(s) endpoint into its browser-level socket through /json/version,
 * or opens a ws(s) address directly, and wraps the socket in a CdpConnection. Each entry point
 * turns its timeout into one deadline whose remainder bounds each later step.
 */
#include "automation/embedded_endpoint.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "automation/cdp_connection.h"
#include "automation/cdp_session.h"
#include "automation/nested_wait.h"
#include "automation/protocol_log.h"
#include "automation/websocket_transport.h"

namespace automation {

namespace {

std::variant<QByteArray, Status> httpGet(const QUrl& url, int timeoutMs) {
    // Refused before any request is made when another nested wait is already running.
    if (isWaiting())
        return Status(Failure::Reentered, QStringLiteral("asked for while another call waits"));
    // The manager and the reply live only for this call, and the unique pointer deletes the reply
    // on every return.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QNetworkReply* raw = reply.get();
    bool finished = false;
    // The flag is what the nested wait checks; wakeWait makes it look again as soon as the reply
    // ends.
    QObject::connect(raw, &QNetworkReply::finished, [&] {
        finished = true;
        wakeWait();
    });
    if (!waitNested([&] { return finished; }, timeoutMs)) {
        // Aborted so that the reply stops before it and its manager are destroyed.
        raw->abort();
        return Status(Failure::TimedOut, QStringLiteral("no answer within %1 ms").arg(timeoutMs));
    }
    // Any error the reply reports, a refused connection or an HTTP error status alike, counts as
    // unreachable.
    if (raw->error() != QNetworkReply::NoError)
        return Status(Failure::Unreachable, raw->errorString());
    return raw->readAll();
}

}  // namespace

std::variant<QJsonArray, Failure> listTargets(quint16 port, int timeoutMs) {
    auto body = httpGet(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port)), timeoutMs);
    if (const auto* failure = std::get_if<Status>(&body)) {
        qCInfo(protocolLog).noquote() << "no target list:" << failure->toString();
        // A listing that cannot be had means no endpoint there.
        return failure->is(Failure::Unreachable) ? Failure::Disconnected : *failure->kind();
    }
    const QJsonDocument document = QJsonDocument::fromJson(std::get<QByteArray>(body));
    // A body that is not JSON, or JSON that is not an array, is a bad reply.
    if (!document.isArray()) return Failure::BadReply;
    return document.array();
}

namespace {

// A socket address from a listing, accepted only on this very endpoint: a
// listing that points elsewhere is not followed.
std::unique_ptr<WebSocketTransport> openSocket(const QString& address, quint16 port,
                                               int timeoutMs) {
    const QUrl url(address);
    // url.port() is -1 when the address names no port, so such an address is refused, as is the
    // empty address left when no page matched.
    if (address.isEmpty() || url.host() != QLatin1String("127.0.0.1") || url.port() != port)
        return nullptr;
    auto transport = std::make_unique<WebSocketTransport>();
    if (!transport->open(url, timeoutMs)) return nullptr;
    return transport;
}

int remaining(const QDeadlineTimer& deadline) {
    // At least 1 ms, so a step taken after the bound has run out still fails by time.
    return int(qMax<qint64>(1, deadline.remainingTime()));
}

std::shared_ptr<CdpSession> openPage(quint16 port, int timeoutMs, const QString& field,
                                     const QString& wanted) {
    // The deadline starts before the listing, which gets the whole bound; opening the socket and
    // setting up the session share what remains.
    const QDeadlineTimer deadline(timeoutMs);
    auto targets = listTargets(port, timeoutMs);
    const auto* list = std::get_if<QJsonArray>(&targets);
    if (!list) return nullptr;
    QString socketUrl;
    for (const QJsonValue& entry : *list) {
        const QJsonObject target = entry.toObject();
        // The first page whose field equals the wanted text wins; targets of other types are
        // skipped.
        if (target.value("type").toString() == QLatin1String("page") &&
            target.value(field).toString() == wanted) {
            socketUrl = target.value("webSocketDebuggerUrl").toString();
            break;
        }
    }
    auto transport = openSocket(socketUrl, port, remaining(deadline));
    if (!transport) return nullptr;
    auto connection = std::make_shared<CdpConnection>(std::move(transport));
    // The session keeps the connection alive; nothing else holds it.
    return CdpSession::forPageEndpoint(connection, remaining(deadline));
}

}  // namespace

std::shared_ptr<CdpSession> openPageSession(quint16 port, const QString& url, int timeoutMs) {
    return openPage(port, timeoutMs, QStringLiteral("url"), url);
}

std::shared_ptr<CdpConnection> connectEndpoint(const QUrl& endpoint, int timeoutMs,
                                               Status* status) {
    // Logs the failure, hands it to status when given, and yields null, so each early return below
    // is one statement.
    const auto failed = [&](Failure kind, const QString& detail) -> std::shared_ptr<CdpConnection> {
        Status failure(kind, detail);
        qCInfo(protocolLog).noquote() << "no endpoint connection:" << failure.toString();
        if (status) *status = std::move(failure);
        return nullptr;
    };
    const QDeadlineTimer deadline(timeoutMs);
    const QString scheme = endpoint.scheme();
    const bool http = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    const bool socket = scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
    const QString shown = endpoint.toString();
    // Example: "localhost:9222" parses with "localhost" as its scheme and no host, so it is
    // refused here.
    if (!endpoint.isValid() || endpoint.host().isEmpty() || (!http && !socket))
        return failed(Failure::BadArgument,
                      QStringLiteral("\"%1\" is not a DevTools endpoint: give http://host:port "
                                     "or ws://host:port/devtools/browser/<id>")
                          .arg(shown));
    QUrl socketUrl = endpoint;
    if (http) {
        // Keeps the scheme, host and port as given and replaces only the path.
        QUrl version = endpoint;
        version.setPath(QStringLiteral("/json/version"));
        version.setQuery(QString());
        version.setFragment(QString());
        // The failure's kind, including a timeout or a reentered wait, is kept, and its detail is
        // prefixed.
        auto body = httpGet(version, remaining(deadline));
        if (const auto* failure = std::get_if<Status>(&body))
            return failed(*failure->kind(),
                          QStringLiteral("cannot reach %1: %2").arg(shown, failure->detail()));
        // A body that is not a JSON object reads as an empty address and so fails below.
        const QString address = QJsonDocument::fromJson(std::get<QByteArray>(body))
                                    .object()
                                    .value("webSocketDebuggerUrl")
                                    .toString();
        const QUrl named(address);
        if (address.isEmpty() || !named.isValid() || named.path().isEmpty())
            return failed(Failure::BadReply,
                          QStringLiteral("cannot reach %1: %2 names no browser socket (is it a "
                                         "DevTools endpoint?)")
                              .arg(shown, version.toString()));
        // Only the path of the named address is used. With an endpoint on port 9333 whose version
        // names port 9222, the socket still opens on port 9333 of the given host, as ws, or as wss
        // for https.
        socketUrl.setScheme(scheme == QLatin1String("https") ? QStringLiteral("wss")
                                                             : QStringLiteral("ws"));
        socketUrl.setPath(named.path());
        socketUrl.setQuery(QString());
        socketUrl.setFragment(QString());
    }
    auto transport = std::make_unique<WebSocketTransport>();
    // An open that fails after the bound has run out is reported as a timeout; one that fails
    // before it is reported as unreachable.
    if (!transport->open(socketUrl, remaining(deadline)))
        return failed(
            deadline.hasExpired() ? Failure::TimedOut : Failure::Unreachable,
            QStringLiteral("cannot open the DevTools socket %1").arg(socketUrl.toString()));
    return std::make_shared<CdpConnection>(std::move(transport));
}

std::shared_ptr<CdpConnection> connectBrowser(quint16 port, int timeoutMs, Status* status) {
    return connectEndpoint(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), timeoutMs,
                           status);
}

std::shared_ptr<CdpSession> openPageSessionById(quint16 port, const QString& targetId,
                                                int timeoutMs) {
    return openPage(port, timeoutMs, QStringLiteral("id"), targetId);
}

}  // namespace automation
