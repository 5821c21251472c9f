#include "scriptplayer/play_at_once.h"

#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "cdp/chromium_launcher.h"
#include "cdp/endpoint.h"
#include "player/exit_status.h"
#include "player/junit_report.h"
#include "player/results.h"
#include "scriptplayer/console.h"
#include "scriptplayer/endpoint_totals.h"
#include "scriptplayer/endpoints.h"
#include "scriptplayer/options.h"
#include "scriptplayer/print_error.h"
#include "scriptplayer/scheduler.h"
#include "scriptplayer/signals.h"

namespace scriptplayer {

namespace {

using player::kAllDone;
using player::kBrowserError;
using player::kStepFailed;

// Where the scripts of `options` play: the endpoints with their capacities,
// or the browsers that the children launch.
std::vector<Place> placesOf(const Options& options) {
    std::vector<Place> places;
    if (options.endpoints.empty()) {
        places.push_back(Place{{}, {}, options.jobs});
        return places;
    }
    const std::vector<int> capacities = effectiveCapacities(options.endpoints, options.jobs);
    for (std::size_t index = 0; index < capacities.size(); ++index) {
        const QString& address = options.endpoints[index].address;
        places.push_back(Place{address, cdp::maskedAddress(QUrl(address)), capacities[index]});
    }
    return places;
}

// A child player: its process, its report, and how it ended.
struct Child {
    QString report;
    std::unique_ptr<QProcess> process;
    int status = kBrowserError;
    QString lost;  // why its player ended without reporting every script
};

}  // namespace

// Plays up to options.jobs scripts at once, each by a player process of its
// own (calls into a browser wait on their one thread, so one process plays
// one script at a time). Without endpoints each child launches one browser
// and plays its share of the scripts in turn there, each in a browser
// context of its own: a browser's start costs more than most scripts. With
// endpoints each child plays one script, where the scheduler sends it; a
// child whose endpoint is full or silent hands its script back to the
// scheduler. Each child reports into a JUnit file of its own; its output is
// shown as one block when it ends.
int playAtOnce(const Options& options) {
    Console console(stdout);
    QTemporaryDir reports;
    if (!reports.isValid()) {
        printError(QStringLiteral("cannot create a temporary directory"));
        return kBrowserError;
    }
    // The children's temporary files, their browsers' profiles among them,
    // go below this run's folder: what a child that crashed or was killed
    // could not remove goes with the run.
    const QString childTemporary = reports.filePath(QStringLiteral("tmp"));
    QDir().mkpath(childTemporary);
    const auto removeChildFiles = qScopeGuard(
        [&childTemporary] { cdp::ChromiumLauncher::removeBrowserFolder(childTemporary); });

    const std::size_t shares =
        options.endpoints.empty()
            ? std::size_t(std::min<qsizetype>(options.jobs, options.scripts.size()))
            : std::size_t(options.scripts.size());
    QElapsedTimer clock;
    clock.start();
    Scheduler scheduler(placesOf(options), dealShares(options.scripts, shares), options.jobs,
                        options.connectTimeoutSeconds, [&clock] { return clock.elapsed(); });
    std::vector<Child> children(scheduler.jobCount());
    for (std::size_t index = 0; index < children.size(); ++index)
        children[index].report = reports.filePath(QStringLiteral("%1.xml").arg(index));

    QEventLoop loop;
    QTimer pauseOver;
    pauseOver.setSingleShot(true);
    QObject::connect(&pauseOver, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A signal: no script starts any more, and the running children get it
    // too (each stops its browser and writes its report); the run ends
    // when they have.
    const InterruptGuard guard([&](int signal) {
        for (const std::size_t index : scheduler.stop())
            children[index].lost = QStringLiteral("interrupted by %1").arg(signalName(signal));
        for (Child& child : children)
            if (child.process && child.process->state() != QProcess::NotRunning)
                ::kill(pid_t(child.process->processId()), signal);
        loop.quit();
    });
    const auto ended = [&](std::size_t index) {
        scheduler.ended(index);
        loop.quit();
    };
    const auto start = [&](const Start& start) {
        const std::size_t index = start.job;
        Child& child = children[index];
        const Place& place = scheduler.place(start.place);
        Options childOptions = options;
        childOptions.handBackWhenBusy = scheduler.mayMove();
        childOptions.connectTimeoutSeconds = start.connectTimeoutSeconds;
        childOptions.earlierWaitSeconds = start.earlierWaitSeconds;
        childOptions.earlierAttempts = start.earlierAttempts;
        if (child.process)
            child.process.release()->deleteLater();  // its signal may be on the stack
        child.process = std::make_unique<QProcess>();
        child.process->setProcessChannelMode(QProcess::MergedChannels);
        child.process->setProgram(QCoreApplication::applicationFilePath());
        child.process->setArguments(childArguments(childOptions, scheduler.job(index).scripts,
                                                   child.report, place.address));
        QProcessEnvironment environment = childEnvironment(options, place.address);
        environment.insert(QStringLiteral("TMPDIR"), childTemporary);
        child.process->setProcessEnvironment(environment);
        QObject::connect(
            child.process.get(), &QProcess::finished,
            [&, index, process = child.process.get()](int code, QProcess::ExitStatus exit) {
                Child& child = children[index];
                const QByteArray output = process->readAll();
                console.clearProgress();
                std::fputs(output.constData(), stdout);
                const bool normal = exit == QProcess::NormalExit;
                if (normal && code == kEndpointBusy && !InterruptGuard::received()) {
                    // Handed back: what that try cost is in its report.
                    int attempts = 0;
                    for (const ReportedScript& tried : readReportedScripts(child.report))
                        attempts = tried.connectAttempts;
                    QFile::remove(child.report);
                    scheduler.handedBack(index, attempts);
                    loop.quit();
                    return;
                }
                child.status = !normal ? kStepFailed : code == kEndpointBusy ? kBrowserError : code;
                if (!normal) {
                    child.lost = QStringLiteral("the player crashed");
                    console.line(QStringLiteral("%1: %2").arg(
                        scheduler.job(index).scripts.join(", "), child.lost));
                }
                ended(index);
            });
        QObject::connect(
            child.process.get(), &QProcess::errorOccurred,
            [&, index, process = child.process.get()](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart) return;
                children[index].lost =
                    QStringLiteral("cannot start a player: %1").arg(process->errorString());
                console.line(QStringLiteral("%1: %2").arg(scheduler.job(index).scripts.join(", "),
                                                          children[index].lost));
                ended(index);
            });
        child.process->start();
    };
    const auto startWhatMay = [&] {
        const std::vector<Start> starts = scheduler.startable();
        for (const QString& message : scheduler.takeMessages()) console.line(message);
        for (const Start& next : starts) start(next);
    };
    startWhatMay();
    while (!scheduler.finished()) {
        console.progress(QStringLiteral("%1 of %2 scripts done, %3 players running")
                             .arg(scheduler.scriptsDone())
                             .arg(options.scripts.size())
                             .arg(scheduler.running()));
        // Wake up when the first paused script may go again.
        if (const auto wake = scheduler.wakeAt()) pauseOver.start(int(*wake - clock.elapsed()) + 1);
        loop.exec();
        pauseOver.stop();
        startWhatMay();
    }
    console.clearProgress();

    // Scripts that a child did not report (it crashed, or could not start)
    // count as failed.
    int status = kAllDone;
    int passed = 0;
    qsizetype started = 0;
    int flaky = 0;
    QStringList parts;
    // The scripts of a share that its player never reported get a failed
    // suite of their own in the report, with the reason.
    std::vector<player::ScriptResult> unreported;
    for (std::size_t index = 0; index < children.size(); ++index) {
        const Child& child = children[index];
        const QStringList& scripts = scheduler.job(index).scripts;
        // A share that a signal kept from starting has no player; its
        // scripts are in the report all the same, as not played.
        if (!child.process && child.lost.isEmpty()) continue;
        if (child.process) {
            started += scripts.size();
            status = player::worse(status, child.status);
        }
        QStringList missing = scripts;
        if (child.process && QFileInfo::exists(child.report)) {
            parts << child.report;
            for (const ReportedScript& script : readReportedScripts(child.report)) {
                passed += script.passed;
                flaky += script.flaky;
                missing.removeOne(script.name);
            }
        }
        for (const QString& path : missing) {
            player::ScriptResult result;
            result.path = path;
            result.openError = child.lost.isEmpty()
                                   ? QStringLiteral("the player ended without reporting it")
                                   : child.lost;
            result.exitStatus = child.status;
            unreported.push_back(result);
        }
    }
    if (!unreported.empty() && !options.report.isEmpty()) {
        const QString part = reports.filePath(QStringLiteral("unreported.xml"));
        if (const automation::Status written = player::writeJUnitReport(part, unreported))
            parts << part;
        else
            printError(QStringLiteral("report %1: %2").arg(part, written.message()));
    }
    console.line(QStringLiteral("%1 scripts: %2 played through%3, %4 failed")
                     .arg(options.scripts.size())
                     .arg(passed)
                     .arg(flaky ? QStringLiteral(" (%1 flaky)").arg(flaky) : QString())
                     .arg(started - passed));
    for (const QString& line : totalLines(endpointTotals(parts))) console.line(line);
    if (const int signal = InterruptGuard::received()) {
        const qsizetype notPlayed = options.scripts.size() - started;
        console.line(QStringLiteral("interrupted by %1: %2 script%3 not played")
                         .arg(signalName(signal))
                         .arg(notPlayed)
                         .arg(notPlayed == 1 ? "" : "s"));
        status = player::worse(status, player::interruptedStatus(signal));
    }
    if (!options.report.isEmpty()) {
        const auto merged = player::mergeJUnitReports(options.report, parts, options.scripts);
        if (!merged.ok())
            printError(
                QStringLiteral("report %1: %2").arg(options.report, merged.status().message()));
        else if (!merged.value().isEmpty())
            printError(QStringLiteral("report %1: unreadable part reports: %2")
                           .arg(options.report, merged.value().join(QStringLiteral(", "))));
    }
    return status;
}

}  // namespace scriptplayer
