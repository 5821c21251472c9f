/*
 * Runs the DevTools protocol over a QWebSocket with Qt's own size limits on incoming messages.
 * open() starts the handshake and waits in a nested loop until the connected or error signal fires
 * or the time runs out. On a refused upgrade it keeps the HTTP status parsed from the socket's
 * error text. Received messages go to deliver(), and the socket's disconnected signal marks the
 * transport closed and notifies once.
 */
#include "cdp/websocket_transport.h"

#include <QEventLoop>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

#include "automation/nested_wait.h"
#include "cdp/protocol_log.h"

namespace cdp {

WebSocketTransport::WebSocketTransport() : socket_(std::make_unique<QWebSocket>()) {
    socket_->setMaxAllowedIncomingMessageSize(quint64(kMaxMessageBytes));
    socket_->setMaxAllowedIncomingFrameSize(quint64(kMaxMessageBytes));
    QObject::connect(socket_.get(), &QWebSocket::textMessageReceived,
                     [this](const QString& message) { deliver(message.toUtf8()); });
    QObject::connect(socket_.get(), &QWebSocket::binaryMessageReceived,
                     [this](const QByteArray& message) { deliver(message); });
    QObject::connect(socket_.get(), &QWebSocket::disconnected, [this] {
        // Only an unexpected close is logged: close() clears open_ before its own abort.
        if (open_)
            qCInfo(protocolLog) << "socket closed:" << socket_->closeCode()
                                << socket_->closeReason() << socket_->errorString();
        open_ = false;
        notifyClosed();
    });
}

WebSocketTransport::~WebSocketTransport() {
    if (socket_) {
        // Cut every connection first, so that abort() runs no lambda on a transport being
        // destroyed.
        QObject::disconnect(socket_.get(), nullptr, nullptr, nullptr);
        socket_->abort();
    }
}

bool WebSocketTransport::open(const QUrl& url, int timeoutMs, const HttpHeaders& headers) {
    if (open_) return true;
    // Clear any refusal from an earlier attempt so it is not reported again.
    refusedStatus_ = 0;
    refusedStatusText_.clear();
    bool connected = false;
    bool finished = false;
    // The lambdas capture locals by reference, so both connections are cut right after the wait,
    // before the locals go away.
    const auto onConnected = QObject::connect(socket_.get(), &QWebSocket::connected, [&] {
        connected = true;
        finished = true;
        automation::wakeWait();
    });
    const auto onError = QObject::connect(
        socket_.get(), QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error),
        [&](QAbstractSocket::SocketError) {
            finished = true;
            automation::wakeWait();
        });
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    socket_->open(request);
    const bool waited = automation::waitNested([&] { return finished; }, timeoutMs);
    QObject::disconnect(onConnected);
    QObject::disconnect(onError);
    if (!waited || !connected) {
        // The socket tells a refused upgrade only in its error text.
        static const QRegularExpression refusal(
            QStringLiteral("status code: (\\d{3}) \\(([^)]*)\\)"));
        // Parse the status only when an error signal actually came; a time-out has no refusal to
        // report.
        if (const QRegularExpressionMatch match = refusal.match(socket_->errorString());
            finished && match.hasMatch()) {
            refusedStatus_ = match.captured(1).toInt();
            refusedStatusText_ = match.captured(2);
        }
        qCInfo(protocolLog) << "cannot open" << maskedAddress(url) << ":"
                            << (!waited && !finished ? "no answer in time"
                                                     : socket_->errorString());
        socket_->abort();
        // A failed open still runs the close handler, once.
        notifyClosed();
        return false;
    }
    open_ = true;
    return true;
}

void WebSocketTransport::send(const QByteArray& message) {
    if (!open_) return;
    socket_->sendTextMessage(QString::fromUtf8(message));
}

void WebSocketTransport::close() {
    // Never opened or already closed: the close handler still runs if it has not yet.
    if (!open_) {
        notifyClosed();
        return;
    }
    open_ = false;
    socket_->abort();
    notifyClosed();
}

bool WebSocketTransport::isOpen() const { return open_; }

QString WebSocketTransport::errorString() const { return socket_->errorString(); }

}  // namespace cdp
