// "打开" hands the address box's text to the browser.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include "app/window/form_controls.h"
#include "tests/support/fixture_server.h"
#include "tests/support/main_window_fixture.h"

namespace {

namespace controls = app::controls;

using OpenAddressTest = test_support::MainWindowFixture;

TEST_F(OpenAddressTest, AddressWithoutSchemeIsCompletedLikeAnAddressBar) {
    // A port of 0 means the fixture server did not start listening.
    test_support::FixtureServer server(QStringLiteral(FIXTURE_DIR));
    ASSERT_NE(server.port(), 0);
    const QString address = QStringLiteral("127.0.0.1:%1/app/served.html?q=1").arg(server.port());
    window().setControlText(controls::kAddressField, address.toStdString());
    // The spy is connected before the click so that a fast load is not missed.
    QSignalSpy loaded(window().browser(), &QWebEngineView::loadFinished);
    click(controls::kOpenButton);
    ASSERT_TRUE(loaded.wait(20000));
    // loadFinished's argument is true only when the page loaded successfully.
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(window().browser()->url(), QUrl("http://" + address));
    EXPECT_EQ(window().browser()->title(), "served");
    QStringList requestLines;
    // Each request line is rebuilt as method, target and version; other requests may be listed as
    // well, so only the presence of this one is checked.
    for (const auto& request : server.requests())
        requestLines << QString::fromLatin1(request.method + ' ' + request.target + ' ' +
                                            request.version);
    EXPECT_TRUE(requestLines.contains("GET /app/served.html?q=1 HTTP/1.1"))
        << requestLines.join(", ").toStdString();
    // The handler does not touch the address box.
    EXPECT_EQ(window().controlText(controls::kAddressField), address.toStdString());
}

TEST_F(OpenAddressTest, FullAddressAndLocalFileLoad) {
    QSignalSpy loaded(window().browser(), &QWebEngineView::loadFinished);
    // A bare local path, without a scheme, must load as a file URL.
    const QString file = QStringLiteral(FIXTURE_DIR "/app/keys.html");
    window().setControlText(controls::kAddressField, file.toStdString());
    click(controls::kOpenButton);
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(window().browser()->url(), QUrl::fromLocalFile(file));
    EXPECT_EQ(window().browser()->title(), "keys");
}

TEST_F(OpenAddressTest, EmptyAddressLoadsNothingAndDoesNotFail) {
    // Both spies are connected before the empty click, so a start or address change that comes
    // late is still counted.
    QSignalSpy started(window().browser(), &QWebEngineView::loadStarted);
    QSignalSpy addresses(window().browser(), &QWebEngineView::urlChanged);
    window().setControlText(controls::kAddressField, "");
    click(controls::kOpenButton);
    EXPECT_TRUE(window().isVisible());
    // With nothing loaded, the browser's address is either empty or about:blank.
    EXPECT_TRUE(window().browser()->url().isEmpty() ||
                window().browser()->url() == QUrl("about:blank"))
        << window().browser()->url().toString().toStdString();

    // A later address loads, and it is the only load and the only address
    // the browser had: the empty one started nothing, not even late.
    QSignalSpy loaded(window().browser(), &QWebEngineView::loadFinished);
    const QString file = QStringLiteral(FIXTURE_DIR "/app/keys.html");
    window().setControlText(controls::kAddressField, file.toStdString());
    click(controls::kOpenButton);
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_TRUE(window().isVisible());
    // Exactly one start, belonging to the file load, proves the empty address started nothing.
    EXPECT_EQ(started.size(), 1);
    // Every address change seen must be the file's, so no other address passed through the
    // browser.
    for (const QList<QVariant>& changed : addresses)
        EXPECT_EQ(changed.first().toUrl(), QUrl::fromLocalFile(file));
}

}  // namespace
