#pragma once

// Processes and the browser profiles they use, read from /proc: for tests
// that check what a browser, or a program that drives one, leaves behind.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>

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

}  // namespace test_support
