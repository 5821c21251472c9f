#pragma once

// A headless Chromium that listens for DevTools clients on a port of
// 127.0.0.1 that the system chooses, started by the test and stopped by its
// process id.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>

#include "cdp/chromium_launcher.h"
#include "tests/scriptplayer/player_run.h"
#include "tests/support/event_wait.h"

namespace test_support {

class ListeningBrowser {
public:
    ListeningBrowser() {
        QStringList arguments = cdp::ChromiumLauncher::defaultArguments();
        arguments.removeAll(QStringLiteral("--remote-debugging-pipe"));
        arguments << "--remote-debugging-address=127.0.0.1"
                  << "--remote-debugging-port=0"
                  << "--user-data-dir=" + profile_.path() << "about:blank";
        process_.setProgram(QStringLiteral("/usr/bin/chromium"));
        process_.setArguments(arguments);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        // Its own temporary files (the single-instance socket's folder among
        // them) go into the profile, which the test removes, even when the
        // browser is killed.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString temporary = QDir(profile_.path()).filePath(QStringLiteral("tmp"));
        QDir().mkpath(temporary);
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        process_.setProcessEnvironment(environment);
        process_.start();
        // The browser writes its port and browser address into the profile.
        QFile active(QDir(profile_.path()).filePath("DevToolsActivePort"));
        ready_ = test_support::waitFor(
            [&] {
                if (!active.open(QIODevice::ReadOnly)) return false;
                const QList<QByteArray> lines = active.readAll().split('\n');
                active.close();
                if (lines.size() < 2 || lines[1].isEmpty()) return false;
                port_ = lines[0].toUShort();
                browserPath_ = QString::fromLatin1(lines[1]);
                return port_ != 0;
            },
            30000);
    }
    // Stopped politely, so that it removes what it made outside its profile.
    ~ListeningBrowser() {
        if (process_.state() != QProcess::NotRunning) {
            const QList<qint64> helpers = descendantsOf(process_.processId());
            process_.terminate();
            if (!process_.waitForFinished(10000)) process_.kill();
            process_.waitForFinished();
            waitForEnd(helpers);
        }
    }
    // Dies as a crashed browser does; returns once its helper processes
    // have ended too, so that none still writes into the profile when it is
    // removed.
    void kill() {
        const QList<qint64> helpers = descendantsOf(process_.processId());
        process_.kill();
        process_.waitForFinished();
        waitForEnd(helpers);
    }
    [[nodiscard]] quint16 port() const { return ready_ ? port_ : 0; }
    [[nodiscard]] QString httpAddress() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(port_);
    }
    [[nodiscard]] QString socketAddress() const {
        return QStringLiteral("ws://127.0.0.1:%1%2").arg(port_).arg(browserPath_);
    }

    // The addresses of the pages the browser has open now.
    QStringList pageUrls() {
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(httpAddress() + "/json/list")));
        if (!test_support::waitFor([&] { return reply->isFinished(); }, 10000))
            return {"no answer"};
        QStringList urls;
        for (const QJsonValue& target : QJsonDocument::fromJson(reply->readAll()).array())
            if (target.toObject().value("type").toString() == "page")
                urls << target.toObject().value("url").toString();
        reply->deleteLater();
        return urls;
    }

private:
    static void waitForEnd(const QList<qint64>& processes) {
        (void)test_support::waitFor([&] { return allEnded(processes); }, 10000);
    }

    QTemporaryDir profile_;
    QProcess process_;
    quint16 port_ = 0;
    QString browserPath_;
    bool ready_ = false;
};

}  // namespace test_support
