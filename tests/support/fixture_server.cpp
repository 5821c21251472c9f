#include "tests/support/fixture_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QWaitCondition>
#include <memory>

#include "tests/support/event_wait.h"

namespace test_support {

namespace {

// Largest request head or body a fixture page can send; more is cut off.
constexpr qsizetype kMaxRequest = 1 << 20;

}  // namespace

class FixtureServer::Thread : public QThread {
public:
    Thread(FixtureServer& owner, QString root) : owner_(owner), root_(std::move(root)) {}

    // Blocks until the server listens (or failed to); returns the port.
    quint16 startAndWait() {
        QMutexLocker lock(&mutex_);
        start();
        while (!ready_) started_.wait(&mutex_);
        return port_;
    }

protected:
    void run() override {
        QTcpServer server;
        // Port 0 lets the system pick a free port; when listening fails, port_ stays 0 and the
        // thread returns without an event loop.
        const bool listening = server.listen(QHostAddress::LocalHost, 0);
        {
            QMutexLocker lock(&mutex_);
            port_ = listening ? server.serverPort() : 0;
            ready_ = true;
            started_.wakeAll();
        }
        if (!listening) return;
        // The server lives on this thread, so the slot runs here; one signal can stand for several
        // connections, hence the loop until none is pending.
        QObject::connect(&server, &QTcpServer::newConnection, [&server, this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) serve(socket);
        });
        exec();
    }

private:
    void serve(QTcpSocket* socket) {
        // Shared with the readyRead slot, the buffer keeps partial reads of one connection across
        // signals.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0) {
                // A head with no blank line after 1 MiB is given up on and the connection dropped.
                if (buffer->size() > kMaxRequest) socket->abort();
                return;
            }
            const QByteArray head = buffer->left(headEnd);
            qsizetype contentLength = 0;
            for (const QByteArray& line : head.split('\n')) {
                const QByteArray trimmed = line.trimmed();
                if (trimmed.toLower().startsWith("content-length:")) {
                    // mid(15) skips the 15 characters of "content-length:", so "Content-Length:
                    // 42" gives 42; a non-number gives 0, and the last such header wins.
                    contentLength = trimmed.mid(15).trimmed().toLongLong();
                }
            }
            // A negative length becomes 0, and one above 1 MiB is capped, so the wait for the body
            // is bounded.
            contentLength = std::clamp<qsizetype>(contentLength, 0, kMaxRequest);
            // The body starts 4 bytes after headEnd: with headEnd 100, a buffer of 110 bytes and
            // Content-Length 10, only 6 body bytes are in, so it waits for more.
            if (buffer->size() - (headEnd + 4) < contentLength) return;

            // "GET /a?b HTTP/1.1" splits into method, target and version; value() gives an empty
            // array for a missing part.
            const QList<QByteArray> requestLine = head.left(head.indexOf('\r')).split(' ');
            Request request;
            request.method = requestLine.value(0);
            request.target = requestLine.value(1);
            request.version = requestLine.value(2);
            request.body = buffer->mid(headEnd + 4, contentLength);
            buffer->clear();
            // The answer is written before the request is recorded, so a test that sees the
            // request is not racing the response.
            respond(socket, request);
            owner_.record(std::move(request));
        });
    }

    void respond(QTcpSocket* socket, const Request& request) {
        QByteArray body = "<!DOCTYPE html><title>received</title><p>received</p>";
        QByteArray type = "text/html; charset=utf-8";
        int status = 200;
        if (request.method == "GET") {
            const qsizetype query = request.target.indexOf('?');
            // The query is cut off and percent-escapes decoded before cleaning, so
            // "/a%20b.html?x=1" names the file "a b.html".
            const QString path =
                QUrl::fromPercentEncoding(query < 0 ? request.target : request.target.left(query));
            const QString cleaned = QDir::cleanPath(path);
            const QFileInfo file(root_ + cleaned);
            // Only files below the root are served.
            if (!cleaned.startsWith(QLatin1String("/..")) && file.isFile()) {
                QFile content(file.absoluteFilePath());
                if (content.open(QIODevice::ReadOnly)) {
                    body = content.readAll();
                    // Text types get an explicit charset so the browser reads fixture pages as
                    // UTF-8.
                    type = QMimeDatabase().mimeTypeForFile(file).name().toUtf8();
                    if (type.startsWith("text/")) type += "; charset=utf-8";
                }
            } else if (path != QLatin1String("/") && !path.startsWith(QLatin1String("/submit"))) {
                status = 404;
                body = "not found";
            }
        }
        // Connection: close with an exact Content-Length lets the client read the whole body, and
        // no-store keeps the browser from reusing a page from an earlier test.
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status) +
                              (status == 200 ? " OK" : " Not Found") + "\r\nContent-Type: " + type +
                              "\r\nContent-Length: " + QByteArray::number(body.size()) +
                              "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
        socket->write(response);
        socket->disconnectFromHost();
    }

    FixtureServer& owner_;
    QString root_;
    QMutex mutex_;
    QWaitCondition started_;
    bool ready_ = false;
    quint16 port_ = 0;
};

FixtureServer::FixtureServer(QString root) : root_(std::move(root)) {
    thread_ = new Thread(*this, root_);
    // Blocks until the thread listens or gives up.
    port_ = thread_->startAndWait();
}

FixtureServer::~FixtureServer() {
    // quit() ends the thread's exec(); if listening failed, run() has already returned and wait()
    // comes back at once.
    thread_->quit();
    thread_->wait();
    delete thread_;
}

QString FixtureServer::url(const QString& path, const QString& host) const {
    return QStringLiteral("http://%1:%2%3").arg(host).arg(port_).arg(path);
}

quint16 FixtureServer::unusedPort() {
    QTcpServer probe;
    // The probe closes when it goes out of scope, so the port is free again, though nothing keeps
    // another program from taking it.
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

void FixtureServer::record(Request request) {
    // Called on the serving thread; the mutex pairs with the readers on the test thread.
    QMutexLocker lock(&mutex_);
    requests_.push_back(std::move(request));
}

void FixtureServer::clearRequests() {
    QMutexLocker lock(&mutex_);
    requests_.clear();
}

std::vector<FixtureServer::Request> FixtureServer::requests() const {
    QMutexLocker lock(&mutex_);
    // A copy is returned so the caller iterates without holding the lock.
    return requests_;
}

std::optional<FixtureServer::Request> FixtureServer::waitForRequest(const QByteArray& prefix,
                                                                    int timeoutMs) const {
    // The wait's result is ignored: on timeout found stays empty. Requests are scanned oldest
    // first, so the earliest match is returned.
    std::optional<Request> found;
    (void)test_support::waitFor(
        [&] {
            for (const Request& request : requests()) {
                if (request.target.startsWith(prefix)) {
                    found = request;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

}  // namespace test_support
