#include "cdp/chromium_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include "automation/nested_wait.h"
#include "cdp/cdp_connection.h"
#include "cdp/cdp_session.h"
#include "cdp/pipe_transport.h"
#include "cdp/protocol_log.h"

namespace cdp {

namespace {

// In the child, between fork and exec: the browser reads our commands from
// descriptor 3 and writes its messages to descriptor 4. Both are the child's
// end of one socket pair. The browser also leads a process group of its
// own, which every helper process it starts joins: stop() ends them all with
// one signal, and a terminal's Ctrl-C reaches only the program that drives
// the browser, which ends it in its own time. Only async-signal-safe calls
// here.
void prepareChild(int childEnd) {
    const int high = fcntl(childEnd, F_DUPFD, 10);
    if (high < 0) _exit(127);
    if (dup2(high, 3) < 0 || dup2(high, 4) < 0) _exit(127);
    close(high);
    setpgid(0, 0);
}

// Kills the browser and every process of its group at once; only the
// browser itself when it leads no group of its own. The browser has not been
// reaped yet, so the group's id still names this group and no other.
void killBrowserGroup(QProcess& browser) {
    const auto pid = static_cast<pid_t>(browser.processId());
    if (pid > 0 && ::getpgid(pid) == pid && ::kill(-pid, SIGKILL) == 0) return;
    browser.kill();
}

// Whether process `pid` still runs (a zombie that waits for its parent has
// ended and writes nothing).
bool processRuns(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text[close + 2] != 'Z';
}

// Waits, at most until `deadline`, for the browsers that hold a profile
// below `path` to end. A browser's lock in its profile names its host and
// process ("host-1234"); a browser whose driver died holds the profile
// until it has noticed and ended, and writes into it meanwhile.
void waitForProfileHolders(const QString& path, const QDeadlineTimer& deadline) {
    const QString host = QSysInfo::machineHostName();
    QDirIterator locks(path, {QStringLiteral("SingletonLock")},
                       QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (locks.hasNext()) {
        const QString holder =
            QFileInfo(locks.next()).symLinkTarget().section(QLatin1Char('/'), -1);
        const qsizetype dash = holder.lastIndexOf(QLatin1Char('-'));
        bool number = false;
        const qint64 pid = holder.mid(dash + 1).toLongLong(&number);
        if (dash <= 0 || !number || holder.left(dash) != host) continue;
        while (processRuns(pid) && !deadline.hasExpired()) QThread::msleep(20);
    }
}

}  // namespace

ChromiumLauncher::ChromiumLauncher() : ChromiumLauncher(Options{}) {}

ChromiumLauncher::ChromiumLauncher(Options options) : options_(std::move(options)) {}

ChromiumLauncher::~ChromiumLauncher() { stop(); }

QStringList ChromiumLauncher::defaultArguments() {
    // clang-format off
    return {"--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-extensions",
            "--mute-audio",
            // An information bar (the one for --no-sandbox, for one) would
            // take the top of a page's viewport.
            "--disable-infobars",
            // A headless browser still loads the address bar's suggestion
            // pages at its start, a renderer's worth of work nobody sees.
            "--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup",
            "--remote-debugging-pipe"};
    // clang-format on
}

automation::Status ChromiumLauncher::start() {
    if (isRunning()) return {};
    const auto failed = [](automation::Status status) {
        qCInfo(protocolLog).noquote() << "launch failed:" << status.toString();
        return status;
    };
    userDataDir_ = std::make_unique<QTemporaryDir>();
    startPageTaken_ = false;
    if (!userDataDir_->isValid())
        return failed({automation::Failure::NotStarted,
                       QStringLiteral("cannot create a user data directory")});
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return failed(
            {automation::Failure::NotStarted, QStringLiteral("cannot create the DevTools pipe")});
    const int ours = ends[0];
    const int childEnd = ends[1];

    process_ = std::make_unique<QProcess>();
    process_->setProgram(options_.executable);
    QStringList arguments = defaultArguments();
    if (!options_.headless) arguments.removeAll(QStringLiteral("--headless"));
    arguments << QStringLiteral("--user-data-dir=%1").arg(userDataDir_->path())
              << options_.extraArguments << QStringLiteral("about:blank");
    process_->setArguments(arguments);
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->setStandardErrorFile(QProcess::nullDevice());
    process_->setStandardInputFile(QProcess::nullDevice());
    // The browser's own temporary files go inside our directory too, so that
    // nothing is left behind even when it is killed.
    const QString temporary = QDir(userDataDir_->path()).filePath(QStringLiteral("tmp"));
    QDir().mkpath(temporary);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    process_->setProcessEnvironment(environment);
    process_->setChildProcessModifier([childEnd] { prepareChild(childEnd); });

    connection_ = std::make_shared<CdpConnection>(std::make_unique<PipeTransport>(ours, ours));
    // A browser that ends, however, closes the connection at once; waiting
    // for the socket to see the end could take longer when helpers linger.
    std::weak_ptr<CdpConnection> weak = connection_;
    QObject::connect(process_.get(), &QProcess::finished, [weak] {
        if (auto connection = weak.lock()) connection->close();
    });
    QObject::connect(process_.get(), &QProcess::errorOccurred,
                     [weak](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         if (auto connection = weak.lock()) connection->close();
                     });

    process_->start();
    const bool started = process_->waitForStarted(options_.startTimeoutMs);
    ::close(childEnd);
    if (!started) {
        automation::Status status(automation::Failure::NotStarted,
                                  QStringLiteral("cannot start %1: %2")
                                      .arg(options_.executable, process_->errorString()));
        stop();
        return failed(std::move(status));
    }
    const automation::Result<QJsonObject> version =
        connection_->call("Browser.getVersion", {}, {}, options_.startTimeoutMs);
    if (const auto* failure = std::get_if<automation::Status>(&version)) {
        automation::Status status(
            failure->kind().value_or(automation::Failure::NotStarted),
            QStringLiteral("the browser did not answer on its DevTools pipe (%1)")
                .arg(failure->detail()));
        stop();
        return failed(std::move(status));
    }
    return {};
}

void ChromiumLauncher::stop() {
    if (process_) {
        if (process_->state() != QProcess::NotRunning) {
            // The profile is a throwaway one, removed right after: nothing
            // the browser would save on a polite close (some 60 ms of
            // writing) is wanted, so it ends at once, helpers and all.
            killBrowserGroup(*process_);
            if (!process_->waitForFinished(3000)) {
                process_->kill();
                process_->waitForFinished(3000);
            }
        }
        QObject::disconnect(process_.get(), nullptr, nullptr, nullptr);
    }
    if (connection_) connection_->close();
    process_.reset();
    removeUserDataDir();
}

void ChromiumLauncher::removeBrowserFolder(const QString& path) {
    waitForProfileHolders(path, QDeadlineTimer(5000));
    QDir directory(path);
    for (int attempt = 0; attempt < 30 && directory.exists() && !directory.removeRecursively();
         ++attempt)
        QThread::msleep(100);
}

void ChromiumLauncher::removeUserDataDir() {
    if (!userDataDir_) return;
    userDataDir_->setAutoRemove(false);
    removeBrowserFolder(userDataDir_->path());
    userDataDir_.reset();
}

void ChromiumLauncher::kill() {
    if (process_ && process_->state() != QProcess::NotRunning) process_->kill();
}

bool ChromiumLauncher::isRunning() const {
    return process_ && process_->state() == QProcess::Running && connection_ &&
           connection_->isConnected();
}

qint64 ChromiumLauncher::processId() const { return process_ ? process_->processId() : 0; }

automation::Result<std::shared_ptr<CdpSession>> ChromiumLauncher::newPage(int timeoutMs) {
    if (!isRunning())
        return automation::Status(automation::Failure::Disconnected,
                                  QStringLiteral("the browser is not running"));
    // The first page is the blank one the browser started with: its
    // renderer started along with the browser, where a page created now
    // would start one first. Any later page is created.
    if (!startPageTaken_) {
        startPageTaken_ = true;
        const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever
                                                    : QDeadlineTimer(timeoutMs));
        auto taken = CdpSession::takeBlankPage(connection_, timeoutMs);
        if (taken.ok() || !connection_->isConnected()) return taken;
        timeoutMs = timeoutMs < 0 ? timeoutMs : automation::remainingMs(deadline);
    }
    return CdpSession::createPage(connection_, timeoutMs);
}

}  // namespace cdp
