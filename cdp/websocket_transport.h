#pragma once

#include <QUrl>
#include <memory>

#include "cdp/endpoint.h"
#include "cdp/transport.h"

class QWebSocket;

namespace cdp {

// A DevTools endpoint that already listens (the embedded engine's, or a
// browser the user started with a debugging port), over a WebSocket. A
// message over kMaxMessageBytes makes the socket close (the waiting call then
// fails as disconnected); the next session opens a new one.
class WebSocketTransport : public Transport {
public:
    static constexpr qint64 kMaxMessageBytes = qint64(256) * 1024 * 1024;

    WebSocketTransport();
    ~WebSocketTransport() override;

    // Connects to `url` (ws://127.0.0.1:<port>/devtools/...), sending
    // `headers` with the upgrade request, waiting in a nested event loop that
    // excludes user input for at most `timeoutMs`. False when the endpoint
    // did not accept in time; the transport is then closed, and
    // refusedStatus() or errorString() says why.
    bool open(const QUrl& url, int timeoutMs, const HttpHeaders& headers = {});

    // The HTTP status with which the endpoint refused the upgrade (0: it did
    // not answer with one), and the text that came with it.
    [[nodiscard]] int refusedStatus() const { return refusedStatus_; }
    [[nodiscard]] const QString& refusedStatusText() const { return refusedStatusText_; }
    // Why the last open() failed, in the network's words.
    [[nodiscard]] QString errorString() const;

    void send(const QByteArray& message) override;
    void close() override;
    [[nodiscard]] bool isOpen() const override;

private:
    std::unique_ptr<QWebSocket> socket_;
    bool open_ = false;
    int refusedStatus_ = 0;
    QString refusedStatusText_;
};

}  // namespace cdp
