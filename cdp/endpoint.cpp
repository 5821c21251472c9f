/*
 * Connects to a browser's DevTools endpoint, given either as an http(s) address or directly as a
 * ws(s) socket address. For an http address, connectEndpoint first fetches /json/version through
 * httpGet, then builds the socket address from the host and port given plus the path that reply
 * names. It opens that address with a WebSocketTransport and hands the transport to a new
 * CdpConnection. One deadline covers the lookup and the socket opening together. A refusal becomes
 * an Unreachable status whose text, built by refusalText, starts with "HTTP <code>";
 * refusedHttpStatus parses that code back out.
 */
#include "cdp/endpoint.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "automation/nested_wait.h"
#include "cdp/cdp_connection.h"
#include "cdp/protocol_log.h"
#include "cdp/websocket_transport.h"

namespace cdp {

namespace {

const QString kMask = QStringLiteral("***");

// A refusal's detail carries "HTTP <status>" in this form, which
// refusedHttpStatus() reads back.
const QRegularExpression kRefusalPattern(QStringLiteral("\\bHTTP (\\d{3})\\b"));

// Codes not listed here give an empty text, so refusalText adds no explanation in parentheses for
// them.
QString meaning(int status) {
    switch (status) {
        case 400:
            return QStringLiteral("the endpoint cannot use the request");
        case 401:
            return QStringLiteral(
                "the endpoint wants a token: give it in the address's query or "
                "with --header");
        case 403:
            return QStringLiteral("the token is not allowed here");
        case 404:
            return QStringLiteral("no such path at the endpoint");
        case 408:
            return QStringLiteral("the endpoint's queue timed out");
        case 429:
            return QStringLiteral("the endpoint's queue is full");
        case 500:
            return QStringLiteral("the endpoint failed");
        case 502:
        case 503:
        case 504:
            return QStringLiteral("the endpoint has no browser for us now");
        default:
            return {};
    }
}

}  // namespace

QString maskedAddress(const QUrl& url) {
    QUrl shown = url;
    if (!shown.password().isEmpty()) shown.setPassword(kMask);
    if (shown.hasQuery()) {
        QUrlQuery query(shown);
        QList<std::pair<QString, QString>> items = query.queryItems(QUrl::FullyEncoded);
        for (auto& item : items) item.second = kMask;
        query.setQueryItems(items);
        shown.setQuery(query);
    }
    return shown.toString();
}

// For example, 429 with "Too Many Requests" gives "HTTP 429 Too Many Requests (the endpoint's
// queue is full)". 418 with no status text gives just "HTTP 418".
QString refusalText(int httpStatus, const QString& statusText) {
    QString text = QStringLiteral("HTTP %1").arg(httpStatus);
    if (!statusText.isEmpty()) text += QLatin1Char(' ') + statusText;
    const QString means = meaning(httpStatus);
    if (!means.isEmpty()) text += QStringLiteral(" (%1)").arg(means);
    return text;
}

// Gives 0 for success, for any failure kind other than Unreachable, and for a message with no
// "HTTP ddd" word in it.
int refusedHttpStatus(const automation::Status& failure) {
    if (failure.ok() || !failure.is(automation::Failure::Unreachable)) return 0;
    const QRegularExpressionMatch match = kRefusalPattern.match(failure.message());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

automation::Result<QByteArray> httpGet(const QUrl& url, int timeoutMs, const HttpHeaders& headers) {
    // A nested wait is already running, so this call fails with Reentered instead of starting
    // another one inside it.
    if (automation::isWaiting())
        return automation::Status(automation::Failure::Reentered,
                                  QStringLiteral("asked for while another call waits"));
    // The reply is declared after the manager, so it is destroyed before the manager when the
    // function returns.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QNetworkReply* raw = reply.get();
    bool finished = false;
    // finished is captured by reference. wakeWait lets waitNested check its condition again at
    // once.
    QObject::connect(raw, &QNetworkReply::finished, [&] {
        finished = true;
        automation::wakeWait();
    });
    // The request's own transfer time-out cancels it, which is a time-out too.
    if (!automation::waitNested([&] { return finished; }, timeoutMs) ||
        raw->error() == QNetworkReply::OperationCanceledError) {
        raw->abort();
        return automation::Status(automation::Failure::TimedOut,
                                  QStringLiteral("no answer within %1 s").arg(timeoutMs / 1000.0));
    }
    // A 4xx or 5xx reply also sets error(). Checking the status first keeps the HTTP code and its
    // meaning in the failure text.
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return automation::Status(
            automation::Failure::Unreachable,
            refusalText(status,
                        raw->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    // Failures that bring no HTTP status, such as a refused connection or a name that does not
    // resolve.
    if (raw->error() != QNetworkReply::NoError)
        return automation::Status(automation::Failure::Unreachable, raw->errorString());
    return raw->readAll();
}

automation::Result<std::shared_ptr<CdpConnection>> connectEndpoint(const QUrl& endpoint,
                                                                   int timeoutMs,
                                                                   const HttpHeaders& headers) {
    const QString shown = maskedAddress(endpoint);
    const auto failed = [&](automation::Failure kind, const QString& detail) {
        automation::Status failure(kind, detail);
        qCInfo(protocolLog).noquote()
            << "no endpoint connection at" << shown << ":" << failure.toString();
        return failure;
    };
    // The time left after the /json/version lookup is all the socket opening gets.
    const QDeadlineTimer deadline(timeoutMs);
    const QString scheme = endpoint.scheme();
    const bool http = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    const bool socket = scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
    // A missing host or any scheme other than http, https, ws or wss fails here, before any
    // network traffic.
    if (!endpoint.isValid() || endpoint.host().isEmpty() || (!http && !socket))
        return failed(automation::Failure::BadArgument,
                      QStringLiteral("not a DevTools endpoint: give http://host:port "
                                     "or ws://host:port/devtools/browser/<id>"));
    QUrl socketUrl = endpoint;
    socketUrl.setFragment(QString());
    if (http) {
        QUrl version = endpoint;
        // Only the path is replaced, so a token in the endpoint's query goes along with the
        // version request.
        version.setPath(QStringLiteral("/json/version"));
        version.setFragment(QString());
        auto body = httpGet(version, automation::remainingMs(deadline), headers);
        if (const auto* failure = std::get_if<automation::Status>(&body))
            return failed(
                *failure->kind(),
                QStringLiteral("cannot reach its /json/version: %1").arg(failure->detail()));
        // A body that is not JSON, or has no such field, gives an empty address, which the check
        // below reports as BadReply.
        const QString address = QJsonDocument::fromJson(std::get<QByteArray>(body))
                                    .object()
                                    .value("webSocketDebuggerUrl")
                                    .toString();
        const QUrl named(address);
        const bool socketNamed = named.isValid() && (named.scheme() == QLatin1String("ws") ||
                                                     named.scheme() == QLatin1String("wss"));
        if (address.isEmpty() || !socketNamed)
            return failed(automation::Failure::BadReply,
                          QStringLiteral("its /json/version names no browser socket (is it a "
                                         "DevTools endpoint?)"));
        // The socket on the host and port given, at the path named (a pool
        // names none: its own root), with the query given (a token) unless
        // the named address brings one of its own.
        socketUrl.setScheme(scheme == QLatin1String("https") ? QStringLiteral("wss")
                                                             : QStringLiteral("ws"));
        socketUrl.setPath(named.path().isEmpty() ? QStringLiteral("/") : named.path());
        if (named.hasQuery()) socketUrl.setQuery(named.query(QUrl::FullyEncoded));
    }
    auto transport = std::make_unique<WebSocketTransport>();
    if (!transport->open(socketUrl, automation::remainingMs(deadline), headers)) {
        const int refused = transport->refusedStatus();
        // An HTTP refusal is reported first, then an expired deadline, and otherwise the
        // transport's own error text.
        const QString why = refused ? refusalText(refused, transport->refusedStatusText())
                            : deadline.hasExpired()
                                ? QStringLiteral("no answer within %1 s").arg(timeoutMs / 1000.0)
                                : transport->errorString();
        const QString which =
            http ? QStringLiteral("the DevTools socket %1").arg(maskedAddress(socketUrl))
                 : QStringLiteral("the DevTools socket");
        // The failure is TimedOut only when the deadline has passed and the endpoint did not
        // refuse with an HTTP status.
        return failed(deadline.hasExpired() && !refused ? automation::Failure::TimedOut
                                                        : automation::Failure::Unreachable,
                      QStringLiteral("cannot open %1: %2").arg(which, why));
    }
    return std::make_shared<CdpConnection>(std::move(transport));
}

}  // namespace cdp
