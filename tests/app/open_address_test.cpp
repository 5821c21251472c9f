// "打开" hands the address box's text to the browser.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineView>

#include "tests/support/main_window_fixture.h"

namespace {

// A tiny HTTP server on 127.0.0.1 that answers every request with one page
// and remembers the request lines.
class PageServer : public QObject {
public:
    PageServer() {
        // The server listens on a port the system picks; port() reports it.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection may stand for several waiting sockets, so all of them are taken.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // Only the request line, the text before the first CRLF, is kept, for example
                    // "GET /page?q=1 HTTP/1.1".
                    requests << QString::fromLatin1(request.left(request.indexOf("\r\n")));
                    const QByteArray body = "<html><head><title>served</title></head></html>";
                    // Content-Length and Connection: close tell the browser where the page ends.
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: "
                        "close\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                // Each socket is deleted only after its disconnect, once its reply is sent.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QStringList requests;

private:
    QTcpServer server_;
};

using OpenAddressTest = test_support::MainWindowFixture;

TEST_F(OpenAddressTest, AddressWithoutSchemeIsCompletedLikeAnAddressBar) {
    PageServer server;
    const QString address = QStringLiteral("127.0.0.1:%1/page?q=1").arg(server.port());
    window().setControlText("编辑框1", address.toStdString());
    // The spy exists before the click, so a load that finishes at once is still caught.
    QSignalSpy loaded(window().browser(), &QWebEngineView::loadFinished);
    click("按钮2");
    ASSERT_TRUE(loaded.wait(20000));
    // loadFinished's only argument is whether the load succeeded.
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(window().browser()->url(), QUrl("http://" + address));
    EXPECT_EQ(window().browser()->title(), "served");
    EXPECT_TRUE(server.requests.contains("GET /page?q=1 HTTP/1.1"))
        << server.requests.join(", ").toStdString();
    // The handler does not touch the address box.
    EXPECT_EQ(window().controlText("编辑框1"), address.toStdString());
}

TEST_F(OpenAddressTest, FullAddressAndLocalFileLoad) {
    QSignalSpy loaded(window().browser(), &QWebEngineView::loadFinished);
    const QString file = QStringLiteral(FIXTURE_DIR "/app/keys.html");
    window().setControlText("编辑框1", file.toStdString());
    click("按钮2");
    ASSERT_TRUE(loaded.wait(20000));
    // A plain file path is expected to become a file URL.
    EXPECT_EQ(window().browser()->url(), QUrl::fromLocalFile(file));
    EXPECT_EQ(window().browser()->title(), "keys");
}

TEST_F(OpenAddressTest, EmptyAddressLoadsNothingAndDoesNotFail) {
    // Both spies start before the empty click, so any load or address change it caused, even a
    // late one, is counted.
    QSignalSpy started(window().browser(), &QWebEngineView::loadStarted);
    QSignalSpy addresses(window().browser(), &QWebEngineView::urlChanged);
    window().setControlText("编辑框1", "");
    click("按钮2");
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(window().browser()->url().isEmpty() ||
                window().browser()->url() == QUrl("about:blank"))
        << window().browser()->url().toString().toStdString();

    // A later address loads, and it is the only load and the only address
    // the browser had: the empty one started nothing, not even late.
    QSignalSpy loaded(window().browser(), &QWebEngineView::loadFinished);
    const QString file = QStringLiteral(FIXTURE_DIR "/app/keys.html");
    window().setControlText("编辑框1", file.toStdString());
    click("按钮2");
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_TRUE(window().isVisible());
    // Only the file's load started, and every address change is the file's.
    EXPECT_EQ(started.size(), 1);
    for (const QList<QVariant>& changed : addresses)
        EXPECT_EQ(changed.first().toUrl(), QUrl::fromLocalFile(file));
}

}  // namespace
