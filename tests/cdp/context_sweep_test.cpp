// The sweep that hands a launched browser's context to the next script: no
// page of the script before stays open, and nothing that it stored (cookies,
// local storage, IndexedDB, the storage of a frame of another site) is seen
// by the next.
#include "cdp/context_sweep.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include "cdp/cdp_connection.h"
#include "cdp/cdp_session.h"
#include "cdp/page_session.h"
#include "tests/support/fixture_server.h"

namespace {

using cdp::PageSession;

// Stores a value of every kind the sweep must clear; resolves when IndexedDB
// has written it.
constexpr auto kStore =
    "localStorage.setItem('k', 'left'); document.cookie = 'c=left';"
    "new Promise((done, failed) => { const open = indexedDB.open('d');"
    "  open.onupgradeneeded = () => open.result.createObjectStore('s');"
    "  open.onsuccess = () => { const t = open.result.transaction('s', 'readwrite');"
    "    t.objectStore('s').put('left', 'k'); t.oncomplete = () => done(true);"
    "    t.onerror = failed; };"
    "  open.onerror = failed; })";
// What a page of the same origin sees of it: "local;cookie;indexeddb".
constexpr auto kSeen =
    "new Promise(done => { const open = indexedDB.open('d');"
    "  open.onupgradeneeded = () => open.result.createObjectStore('s');"
    "  open.onsuccess = () => { const t = open.result.transaction('s');"
    "    const read = t.objectStore('s').get('k');"
    "    read.onsuccess = () => done(String(localStorage.getItem('k')) + ';' +"
    "      document.cookie + ';' + String(read.result)); }; })";

// The page targets that the browser has open.
QStringList openPages(cdp::CdpConnection& connection) {
    QStringList pages;
    const auto targets = connection.call("Target.getTargets");
    if (!targets.ok()) return pages;
    for (const auto& target : targets.value().value("targetInfos").toArray())
        if (target.toObject().value("type").toString() == QLatin1String("page"))
            pages << target.toObject().value("targetId").toString();
    return pages;
}

// What the frame of another site in leftovers.html?n=`n` saw in its storage.
QString frameSaw(const test_support::FixtureServer& server, int n) {
    const auto beacon =
        server.waitForRequest(QStringLiteral("/frame-saw?n=%1&").arg(n).toUtf8(), 10000);
    if (!beacon) return QStringLiteral("no beacon");
    const QByteArray& target = beacon->target;
    return QUrlQuery(QString::fromUtf8(target.mid(target.indexOf('?') + 1)))
        .queryItemValue("seen", QUrl::FullyDecoded);
}

class ContextSweepTest : public testing::TestWithParam<bool> {};

// With the sweep the next page sees nothing of the one before and no other
// page stays open; without it (the control) it sees everything, so the
// checks can tell the two apart.
TEST_P(ContextSweepTest, TheNextPageSeesNothingThePagesBeforeLeft) {
    const bool sweeping = GetParam();
    test_support::FixtureServer server(QStringLiteral(FIXTURE_DIR "/player"));
    ASSERT_NE(server.port(), 0);
    auto launched = PageSession::launch({});
    ASSERT_TRUE(launched.ok()) << launched.status().toString().toStdString();
    const std::unique_ptr<PageSession> first = std::move(launched.value());
    cdp::CdpConnection& connection = first->session().connection();
    auto watched = cdp::ContextSweep::watch(first->session().sharedConnection());
    ASSERT_TRUE(watched.ok()) << watched.status().toString().toStdString();

    auto before = first->openAnotherPage();
    ASSERT_TRUE(before.ok());
    ASSERT_TRUE(before.value()->navigate(server.url("/leftovers.html?n=1")).ok());
    EXPECT_EQ(frameSaw(server, 1), QStringLiteral("null"));
    ASSERT_EQ(before.value()->session().evaluate(kStore).valueOr({}), QJsonValue(true));
    // A page the script opened and left open (a window of its own).
    const auto stray = connection.call("Target.createTarget", {{"url", server.url("/jobs.html")}});
    ASSERT_TRUE(stray.ok());
    const QString strayId = stray.value().value("targetId").toString();
    EXPECT_TRUE(openPages(connection).contains(strayId));

    if (sweeping) {
        const automation::Status swept =
            watched.value()->sweep(first->session(), cdp::CdpConnection::kDefaultTimeoutMs);
        ASSERT_TRUE(swept.ok()) << swept.toString().toStdString();
        EXPECT_EQ(openPages(connection), QStringList{first->session().targetId()});
        before.value().reset();
    }
    auto next = first->openAnotherPage();
    ASSERT_TRUE(next.ok());
    ASSERT_TRUE(next.value()->navigate(server.url("/leftovers.html?n=2")).ok());
    const QString seen = next.value()->session().evaluate(kSeen).valueOr({}).toString();
    if (sweeping) {
        EXPECT_EQ(seen, QStringLiteral("null;;undefined"));
        EXPECT_EQ(frameSaw(server, 2), QStringLiteral("null"));
    } else {
        EXPECT_EQ(seen, QStringLiteral("left;c=left;left"));
        EXPECT_EQ(frameSaw(server, 2), QStringLiteral("s1"));
    }
}

INSTANTIATE_TEST_SUITE_P(Sweep, ContextSweepTest, testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "Swept" : "NotSwept");
                         });

}  // namespace
