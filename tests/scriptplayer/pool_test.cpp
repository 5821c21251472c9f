// Playing through a real browser pool: the pool service that the install
// step puts into the npm cache folder (scripts/install-deps.sh), started here
// on 127.0.0.1 with a token and small limits (two browsers at once, three
// connections queued) and stopped by its process id. Without that install
// the whole program says so and exits 77, which ctest shows as skipped.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "tests/scriptplayer/endpoint_overlap.h"
#include "tests/scriptplayer/junit_reader.h"
#include "tests/scriptplayer/listening_browser.h"
#include "tests/scriptplayer/player_run.h"
#include "tests/support/event_wait.h"
#include "tests/support/fixture_server.h"
#include "tests/support/player_pages.h"
#include "tests/support/player_process.h"

namespace {

using test_support::ListeningBrowser;
using test_support::readJUnit;
using test_support::runScriptPlayer;
using test_support::writeScript;

const QString kToken = QStringLiteral("pool-token-4f9c2e");

QString poolFolder() {
    const QString cache = qEnvironmentVariableIsEmpty("XDG_CACHE_HOME")
                              ? QDir::home().filePath(".cache")
                              : qEnvironmentVariable("XDG_CACHE_HOME");
    return QDir(cache).filePath("scriptmaker-npm/browser-pool-2.42.0");
}

class PoolInstalled : public testing::Environment {
public:
    void SetUp() override {
        if (QFile::exists(QDir(poolFolder()).filePath("start-pool.mjs"))) return;
        std::fprintf(stderr, "no browser pool in %s: run scripts/install-deps.sh\n",
                     qPrintable(poolFolder()));
        std::_Exit(77);
    }
};
const auto* const kPoolInstalled = testing::AddGlobalTestEnvironment(new PoolInstalled);

// The pool service on a free port of 127.0.0.1, ending each session after
// `sessionLimitMs`, with `concurrent` browsers at once and `queued` places
// in its queue.
class BrowserPool {
public:
    explicit BrowserPool(int sessionLimitMs = 120000, int concurrent = 2, int queued = 3) {
        port_ = test_support::FixtureServer::unusedPort();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PLAYWRIGHT_BROWSERS_PATH", QDir(poolFolder()).filePath("browsers"));
        environment.insert("HOST", "127.0.0.1");
        environment.insert("PORT", QString::number(port_));
        environment.insert("TOKEN", kToken);
        environment.insert("CONCURRENT", QString::number(concurrent));
        environment.insert("QUEUED", QString::number(queued));
        environment.insert("TIMEOUT", QString::number(sessionLimitMs));
        // The pool's browsers and their profiles keep their files in the
        // test's own folder, which goes with the test.
        environment.insert("TMPDIR", temporary_.path());
        process_.setProcessEnvironment(environment);
        process_.setWorkingDirectory(poolFolder());
        process_.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process_, &QProcess::readyRead, [this] { log_ += process_.readAll(); });
        process_.start("node", {"start-pool.mjs"});
        ready_ = test_support::waitFor(
                     [&] {
                         return log_.contains("HTTP Server is listening") ||
                                process_.state() == QProcess::NotRunning;
                     },
                     60000) &&
                 log_.contains("HTTP Server is listening");
    }
    ~BrowserPool() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(20000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] std::string log() const { return log_.toStdString(); }
    [[nodiscard]] QString address(const QString& scheme, const QString& token = kToken) const {
        QString address = QStringLiteral("%1://127.0.0.1:%2/").arg(scheme).arg(port_);
        if (!token.isEmpty()) address += "?token=" + token;
        return address;
    }

private:
    QTemporaryDir temporary_;
    QProcess process_;
    QByteArray log_;
    quint16 port_ = 0;
    bool ready_ = false;
};

test_support::FixtureServer& server() { return test_support::playerPages(); }

// Everything a run left for people to read.
QString everythingShown(const test_support::PlayerRun& run, const QString& report) {
    QFile file(report);
    const QString written = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : "";
    return run.out + run.err + written;
}

class PoolTest : public testing::Test {
protected:
    static void SetUpTestSuite() { pool() = std::make_unique<BrowserPool>(); }
    static void TearDownTestSuite() { pool().reset(); }
    static std::unique_ptr<BrowserPool>& pool() {
        static std::unique_ptr<BrowserPool> running;
        return running;
    }
    void SetUp() override {
        ASSERT_TRUE(pool() && pool()->ready()) << (pool() ? pool()->log() : "");
        ASSERT_NE(server().port(), 0);
        server().clearRequests();
    }
    QTemporaryDir dir;
};

struct AccessCase {
    const char* label;
    const char* scheme;
    bool header;  // the token in an Authorization header instead of the query
};

class PoolAccessTest : public PoolTest, public testing::WithParamInterface<AccessCase> {};

// The token in the query goes with /json/version and with the socket that
// it names (the pool names its own root, no path), or in a header; it is
// shown nowhere.
TEST_P(PoolAccessTest, PlaysWithTheTokenAndShowsItNowhere) {
    const AccessCase& c = GetParam();
    const QString path = writeScript(dir, "p.ini",
                                     server().url("/login.html").toStdString() +
                                         "\r\n填表文本|user|0|0\r\n点击按钮|登录|3|0\r\n");
    const QString report = dir.filePath("r.xml");
    QStringList arguments{"--text", "池", "--report", report, "--connect"};
    if (c.header)
        arguments << pool()->address(c.scheme, {}) << "--header"
                  << "Authorization: Bearer " + kToken;
    else
        arguments << pool()->address(c.scheme);
    const auto run = runScriptPlayer(arguments << path);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(server().waitForRequest("/next.html?user=%E6%B1%A0"));
    EXPECT_FALSE(everythingShown(run, report).contains(kToken));
    const auto junit = readJUnit(report);
    ASSERT_EQ(junit.suites.size(), 1u);
    EXPECT_EQ(junit.suites[0].properties.value("endpoint"),
              c.header ? pool()->address(c.scheme, {}) : pool()->address(c.scheme, "***"));
}

INSTANTIATE_TEST_SUITE_P(Pool, PoolAccessTest,
                         testing::Values(AccessCase{"HttpAddress", "http", false},
                                         AccessCase{"SocketAddress", "ws", false},
                                         AccessCase{"HeaderToken", "ws", true}),
                         [](const auto& info) { return std::string(info.param.label); });

class PoolRefusalTest : public PoolTest, public testing::WithParamInterface<AccessCase> {};

TEST_P(PoolRefusalTest, AWrongTokenSaysTheStatusAndNotTheToken) {
    const QString wrong = QStringLiteral("wrong-token-71d3");
    const QString path =
        writeScript(dir, "w.ini", server().url("/login.html").toStdString() + "\r\n");
    const QString report = dir.filePath("w.xml");
    const auto run = runScriptPlayer(
        {"--connect", pool()->address(GetParam().scheme, wrong), "--report", report, path});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("HTTP 401")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("wants a token")) << run.err.toStdString();
    EXPECT_FALSE(everythingShown(run, report).contains(wrong));
}

INSTANTIATE_TEST_SUITE_P(Pool, PoolRefusalTest,
                         testing::Values(AccessCase{"HttpAddress", "http", false},
                                         AccessCase{"SocketAddress", "ws", false}),
                         [](const auto& info) { return std::string(info.param.label); });

// Eight scripts at once on a pool of two browsers with three places in its
// queue: the rest are refused (HTTP 429) and come back after a pause, and
// all eight play; the report gives each one's wait.
TEST_F(PoolTest, EightScriptsAtOnceAllPlayThroughTheQueue) {
    QStringList scripts;
    for (int n = 1; n <= 8; ++n)
        scripts << writeScript(
            dir, QStringLiteral("q%1.ini").arg(n),
            server().url("/login.html").toStdString() + "\r\n填表文本|user|0|3\r\n");
    const QString report = dir.filePath("q.xml");
    const auto run = runScriptPlayer(QStringList{"--connect", pool()->address("http"), "--jobs",
                                                 "8", "--text", "x", "--report", report} +
                                         scripts,
                                     600000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("8 scripts: 8 played through, 0 failed")) << run.out.toStdString();
    // The summary's total for the pool.
    EXPECT_TRUE(run.out.contains("at " + pool()->address("http", "***") + ": 8 scripts, "))
        << run.out.toStdString();
    const auto junit = readJUnit(report);
    ASSERT_EQ(junit.suites.size(), 8u);
    int mostAttempts = 0;
    double longestWait = 0;
    for (const auto& suite : junit.suites) {
        SCOPED_TRACE(suite.name.toStdString());
        ASSERT_TRUE(suite.properties.contains("browser-wait"));
        mostAttempts = std::max(mostAttempts, suite.properties.value("connect-attempts").toInt());
        longestWait = std::max(longestWait, suite.properties.value("browser-wait").toDouble());
        EXPECT_EQ(suite.properties.value("endpoint"), pool()->address("http", "***"));
    }
    // Two play at first: the others waited at least one script's pause.
    EXPECT_GT(mostAttempts, 1) << "no script was refused and tried again";
    EXPECT_GE(longestWait, 3.0);
    EXPECT_FALSE(everythingShown(run, report).contains(kToken));
}

class PoolChildrenTest : public PoolTest, public testing::WithParamInterface<AccessCase> {};

// With --jobs the token, in a header or in the address's query, reaches the
// pool from each child (else the pool refuses it with 401), and no child's
// command line, which every user of the machine can read, holds it.
TEST_P(PoolChildrenTest, TheTokenReachesTheChildrenOffTheirCommandLine) {
    const AccessCase& c = GetParam();
    QStringList scripts;
    for (int n = 1; n <= 2; ++n)
        scripts << writeScript(dir, QStringLiteral("h%1.ini").arg(n),
                               server().url("/login.html").toStdString() +
                                   "\r\n填表文本|user|0|3\r\n填表文本|pass|0|0\r\n");
    const QString report = dir.filePath("h.xml");
    QStringList arguments{"--jobs", "2", "--text", "x", "--report", report, "--connect"};
    if (c.header)
        arguments << pool()->address(c.scheme, {}) << "--header"
                  << "Authorization: Bearer " + kToken;
    else
        arguments << pool()->address(c.scheme);
    test_support::PlayerRunning player(arguments + scripts);
    // The two children, while they play: players whose scripts follow "--",
    // as only a child's do (a child forked but not yet started still shows
    // its parent's command line).
    QMap<qint64, QByteArray> children;
    const bool seen = test_support::waitFor(
        [&] {
            for (const qint64 pid : test_support::descendantsOf(player.pid())) {
                const QByteArray arguments = test_support::commandLineOf(pid);
                if (arguments.split('\0').value(0).endsWith("/scriptplayer") &&
                    arguments.contains(QByteArray("\0--\0", 4)))
                    children[pid] = arguments;
            }
            return children.size() == 2 || player.ended();
        },
        120000);
    ASSERT_TRUE(seen && children.size() == 2) << player.all();
    for (const QByteArray& arguments : children) {
        EXPECT_TRUE(arguments.contains("--report")) << "not a child player";
        EXPECT_FALSE(arguments.contains(kToken.toUtf8())) << arguments.toStdString();
    }
    ASSERT_TRUE(player.waitForEnd(300000));
    EXPECT_EQ(player.exitCode(), 0) << player.all();
    EXPECT_TRUE(player.out().contains("2 scripts: 2 played through, 0 failed")) << player.all();
}

INSTANTIATE_TEST_SUITE_P(Pool, PoolChildrenTest,
                         testing::Values(AccessCase{"HeaderToken", "ws", true},
                                         AccessCase{"QueryToken", "http", false}),
                         [](const auto& info) { return std::string(info.param.label); });

// A pool of one browser without a queue refuses a second connection (HTTP
// 429): that script moves to the other endpoint, which has room, and plays
// there. Both endpoints claim room for two, so the third script is sent to
// the pool while the first holds its browser.
TEST(PoolFull, ARefusedScriptMovesToAnotherEndpoint) {
    ASSERT_NE(server().port(), 0);
    BrowserPool pool(120000, 1, 0);
    ASSERT_TRUE(pool.ready()) << pool.log();
    ListeningBrowser browser;
    ASSERT_NE(browser.port(), 0);
    QTemporaryDir dir;
    QStringList scripts;
    for (int n = 1; n <= 3; ++n)
        scripts << writeScript(dir, QStringLiteral("m%1.ini").arg(n),
                               server().url("/login.html").toStdString() +
                                   "\r\n填表文本|user|0|4\r\n填表文本|pass|0|0\r\n");
    const QString report = dir.filePath("m.xml");
    const auto run = runScriptPlayer(
        QStringList{"--connect", pool.address("http") + " capacity=2", "--connect",
                    browser.httpAddress() + " capacity=2", "--text", "x", "--report", report} +
            scripts,
        600000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("HTTP 429")) << run.out.toStdString();
    EXPECT_EQ(run.out.count(": moving to " + browser.httpAddress()), 1) << run.out.toStdString();
    const auto junit = readJUnit(report);
    ASSERT_EQ(junit.suites.size(), 3u);
    int atPool = 0;
    int moved = 0;
    for (const auto& suite : junit.suites) {
        SCOPED_TRACE(suite.name.toStdString());
        EXPECT_EQ(suite.failures, 0);
        const QString endpoint = suite.properties.value("endpoint");
        atPool += endpoint == pool.address("http", "***");
        // The refused try is counted, and its wait.
        if (suite.properties.value("connect-attempts").toInt() > 1) {
            ++moved;
            EXPECT_EQ(endpoint, browser.httpAddress());
        }
    }
    EXPECT_EQ(atPool, 1);
    EXPECT_EQ(moved, 1);
    EXPECT_TRUE(
        run.out.contains("at " + pool.address("http", "***") + ": 1 script, 1 passed, 0 failed"))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("at " + browser.httpAddress() + ": 2 scripts, 2 passed, 0 failed"))
        << run.out.toStdString();
}

// Two pools and a plain browser at once, each with a capacity of its own:
// every one of them plays, and none ever holds more scripts than it takes.
TEST(PoolsAndABrowser, EveryEndpointUsedNoneAboveItsCapacity) {
    ASSERT_NE(server().port(), 0);
    BrowserPool first;
    BrowserPool second;
    ASSERT_TRUE(first.ready()) << first.log();
    ASSERT_TRUE(second.ready()) << second.log();
    ListeningBrowser browser;
    ASSERT_NE(browser.port(), 0);
    QTemporaryDir dir;
    QStringList scripts;
    for (int n = 1; n <= 7; ++n)
        scripts << writeScript(dir, QStringLiteral("s%1.ini").arg(n),
                               server().url("/login.html").toStdString() +
                                   "\r\n填表文本|user|0|3\r\n填表文本|pass|0|0\r\n");
    const QString report = dir.filePath("s.xml");
    const auto run =
        runScriptPlayer(QStringList{"--connect", first.address("ws") + " capacity=2", "--connect",
                                    second.address("http") + " capacity=2", "--connect",
                                    browser.socketAddress(), "--text", "x", "--report", report} +
                            scripts,
                        600000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const auto junit = readJUnit(report);
    ASSERT_EQ(junit.suites.size(), 7u);
    const QMap<QString, int> capacity{{first.address("ws", "***"), 2},
                                      {second.address("http", "***"), 2},
                                      {browser.socketAddress(), 1}};
    QMap<QString, int> played;
    for (const auto& suite : junit.suites) {
        EXPECT_EQ(suite.failures, 0) << suite.name.toStdString();
        ++played[suite.properties.value("endpoint")];
    }
    EXPECT_EQ(played.keys(), capacity.keys()) << run.out.toStdString();
    const QMap<QString, int> most = test_support::mostAtOncePerEndpoint(junit);
    for (auto endpoint = capacity.begin(); endpoint != capacity.end(); ++endpoint)
        EXPECT_LE(most.value(endpoint.key()), endpoint.value()) << endpoint.key().toStdString();
    EXPECT_FALSE(everythingShown(run, report).contains(kToken));
}

// A pool that ends sessions sooner than the script takes: the step says that
// the endpoint ended the session.
TEST(PoolSessionLimit, ASessionEndedByThePoolSaysSo) {
    ASSERT_NE(server().port(), 0);
    BrowserPool pool(10000);
    ASSERT_TRUE(pool.ready()) << pool.log();
    QTemporaryDir dir;
    const QString path = writeScript(dir, "l.ini",
                                     server().url("/login.html").toStdString() +
                                         "\r\n填表文本|user|0|60\r\n填表文本|pass|0|0\r\n");
    const auto run =
        runScriptPlayer({"--connect", pool.address("ws"), "--text", "x", path}, 120000);
    ASSERT_TRUE(run.finished) << "the player did not see the session end";
    EXPECT_EQ(run.exitCode, 3) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("the endpoint ended the session after"))
        << run.out.toStdString() << run.err.toStdString();
}

}  // namespace
