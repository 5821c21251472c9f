#pragma once

// A scriptplayer that runs while the test goes on: its output as it comes,
// its process tree, the folders its browsers use, and signals sent to it.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include "tests/support/event_wait.h"

namespace test_support {

// The processes below `pid`, children first, read from /proc. A process's
// children are listed per thread that started them (a browser starts its
// helpers from threads of their own), so every thread's list is read.
inline QList<qint64> descendantsOf(qint64 pid) {
    QList<qint64> found;
    QList<qint64> parents{pid};
    while (!parents.isEmpty()) {
        const qint64 parent = parents.takeFirst();
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(parent));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(tasks.filePath(task + QStringLiteral("/children")));
            if (!children.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& id : children.readAll().simplified().split(' ')) {
                if (id.isEmpty() || found.contains(id.toLongLong())) continue;
                found << id.toLongLong();
                parents << id.toLongLong();
            }
        }
    }
    return found;
}

// Whether process `pid` still runs (a zombie that waits for its parent has
// ended).
inline bool processRuns(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text[close + 2] != 'Z';
}

// Whether every one of `pids` has ended.
inline bool allEnded(const QList<qint64>& pids) {
    for (const qint64 pid : pids)
        if (processRuns(pid)) return false;
    return true;
}

// The command line of process `pid`, its arguments separated by NUL; empty
// once it has gone. A process forked but not yet started shows its parent's.
inline QByteArray commandLineOf(qint64 pid) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
}

// The --user-data-dir folders that the processes `pids` were started with.
inline QSet<QString> profileFoldersOf(const QList<qint64>& pids) {
    QSet<QString> folders;
    for (qint64 pid : pids) {
        for (const QByteArray& argument : commandLineOf(pid).split('\0'))
            if (argument.startsWith("--user-data-dir="))
                folders << QString::fromLocal8Bit(argument.mid(16));
    }
    return folders;
}

class PlayerRunning {
public:
    explicit PlayerRunning(const QStringList& arguments) {
        process_.setProgram(QStringLiteral(SCRIPTPLAYER_PATH));
        process_.setArguments(arguments);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                         [this] { out_ += process_.readAllStandardOutput(); });
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { err_ += process_.readAllStandardError(); });
        process_.start();
    }
    ~PlayerRunning() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Until standard output holds `text` (or the player ended).
    bool waitForOutput(const QString& text, int timeoutMs) {
        return waitFor([&] { return out().contains(text) || ended(); }, timeoutMs) &&
               out().contains(text);
    }
    bool waitForEnd(int timeoutMs) {
        return waitFor([&] { return ended(); }, timeoutMs);
    }
    void signal(int number) { ::kill(pid_t(process_.processId()), number); }

    [[nodiscard]] bool ended() const { return process_.state() == QProcess::NotRunning; }
    [[nodiscard]] int exitCode() const {
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    [[nodiscard]] qint64 pid() const { return process_.processId(); }
    [[nodiscard]] QString out() const { return QString::fromUtf8(out_); }
    [[nodiscard]] QString err() const { return QString::fromUtf8(err_); }
    [[nodiscard]] std::string all() const { return (out() + err()).toStdString(); }

private:
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};

}  // namespace test_support
