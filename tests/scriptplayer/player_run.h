#pragma once

// A scriptplayer that runs while the test goes on: its output as it comes,
// its process tree, the folders its browsers use, and signals sent to it.
#include <signal.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "tests/support/event_wait.h"
#include "tests/support/process_tree.h"

namespace test_support {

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
