#include "cdp/endpoint.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "automation/nested_wait.h"
#include "cdp/cdp_connection.h"
#include "cdp/protocol_log.h"
#include "cdp/websocket_transport.h"

namespace cdp {

automation::Result<QByteArray> httpGet(const QUrl& url, int timeoutMs) {
    if (automation::isWaiting())
        return automation::Status(automation::Failure::Reentered,
                                  QStringLiteral("asked for while another call waits"));
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QNetworkReply* raw = reply.get();
    bool finished = false;
    QObject::connect(raw, &QNetworkReply::finished, [&] {
        finished = true;
        automation::wakeWait();
    });
    if (!automation::waitNested([&] { return finished; }, timeoutMs)) {
        raw->abort();
        return automation::Status(automation::Failure::TimedOut,
                                  QStringLiteral("no answer within %1 ms").arg(timeoutMs));
    }
    if (raw->error() != QNetworkReply::NoError)
        return automation::Status(automation::Failure::Unreachable, raw->errorString());
    return raw->readAll();
}

automation::Result<std::shared_ptr<CdpConnection>> connectEndpoint(const QUrl& endpoint,
                                                                   int timeoutMs) {
    const auto failed = [](automation::Failure kind, const QString& detail) {
        automation::Status failure(kind, detail);
        qCInfo(protocolLog).noquote() << "no endpoint connection:" << failure.toString();
        return failure;
    };
    const QDeadlineTimer deadline(timeoutMs);
    const QString scheme = endpoint.scheme();
    const bool http = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    const bool socket = scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
    const QString shown = endpoint.toString();
    if (!endpoint.isValid() || endpoint.host().isEmpty() || (!http && !socket))
        return failed(automation::Failure::BadArgument,
                      QStringLiteral("\"%1\" is not a DevTools endpoint: give http://host:port "
                                     "or ws://host:port/devtools/browser/<id>")
                          .arg(shown));
    QUrl socketUrl = endpoint;
    if (http) {
        QUrl version = endpoint;
        version.setPath(QStringLiteral("/json/version"));
        version.setQuery(QString());
        version.setFragment(QString());
        auto body = httpGet(version, automation::remainingMs(deadline));
        if (const auto* failure = std::get_if<automation::Status>(&body))
            return failed(*failure->kind(),
                          QStringLiteral("cannot reach %1: %2").arg(shown, failure->detail()));
        const QString address = QJsonDocument::fromJson(std::get<QByteArray>(body))
                                    .object()
                                    .value("webSocketDebuggerUrl")
                                    .toString();
        const QUrl named(address);
        if (address.isEmpty() || !named.isValid() || named.path().isEmpty())
            return failed(automation::Failure::BadReply,
                          QStringLiteral("cannot reach %1: %2 names no browser socket (is it a "
                                         "DevTools endpoint?)")
                              .arg(shown, version.toString()));
        socketUrl.setScheme(scheme == QLatin1String("https") ? QStringLiteral("wss")
                                                             : QStringLiteral("ws"));
        socketUrl.setPath(named.path());
        socketUrl.setQuery(QString());
        socketUrl.setFragment(QString());
    }
    auto transport = std::make_unique<WebSocketTransport>();
    if (!transport->open(socketUrl, automation::remainingMs(deadline)))
        return failed(
            deadline.hasExpired() ? automation::Failure::TimedOut
                                  : automation::Failure::Unreachable,
            QStringLiteral("cannot open the DevTools socket %1").arg(socketUrl.toString()));
    return std::make_shared<CdpConnection>(std::move(transport));
}

}  // namespace cdp
