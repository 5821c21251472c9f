#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "automation/status.h"

class QProcess;
class QTemporaryDir;

namespace cdp {

class CdpConnection;
class CdpSession;

// A headless Chromium that we start ourselves and talk to over its DevTools
// pipe (no port is opened). The browser gets a fresh user data directory,
// removed again when the launcher is destroyed, which also stops the browser.
// When the browser dies, the connection closes at once: a waiting call fails
// with Failure::Disconnected and so does every later one.
class ChromiumLauncher {
public:
    struct Options {
        QString executable = QStringLiteral("/usr/bin/chromium");
        QStringList extraArguments;
        int startTimeoutMs = 30000;
        // False: the browser shows its windows (it then needs a display).
        bool headless = true;
    };

    ChromiumLauncher();
    explicit ChromiumLauncher(Options options);
    ~ChromiumLauncher();
    ChromiumLauncher(const ChromiumLauncher&) = delete;
    ChromiumLauncher& operator=(const ChromiumLauncher&) = delete;

    // Starts the browser and waits until it answers on the pipe. A failure
    // (Failure::NotStarted, or the pipe's failure) says why it cannot be
    // started or does not answer.
    automation::Status start();
    // Ends the browser and every helper process it started, at once, waits
    // for the browser to end and removes its profile.
    void stop();
    // Kills the browser at once, as a crash would.
    void kill();

    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] qint64 processId() const;

    // The browser-level connection; null before start().
    [[nodiscard]] const std::shared_ptr<CdpConnection>& connection() const { return connection_; }
    // A blank page with its own session: the first time the one the browser
    // started with, later a new one. A failure says why when the browser is
    // gone or opens no page.
    automation::Result<std::shared_ptr<CdpSession>> newPage(int timeoutMs = -1);

    // The arguments every launched browser gets (besides the pipe and the
    // user data directory).
    static QStringList defaultArguments();

    // Removes the folder `path` and everything in it. A browser that still
    // holds a profile below it (its driver died, and it has not yet noticed)
    // is waited for first, up to 5 s; after a crash or a kill its helper
    // processes may still write for a moment, so a removal that fails is
    // tried again briefly (3 s in all).
    static void removeBrowserFolder(const QString& path);

private:
    void removeUserDataDir();

    Options options_;
    std::unique_ptr<QTemporaryDir> userDataDir_;
    std::unique_ptr<QProcess> process_;
    std::shared_ptr<CdpConnection> connection_;
    bool startPageTaken_ = false;  // newPage() took the page the browser started with
};

}  // namespace cdp
