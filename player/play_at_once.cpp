#include "player/play_at_once.h"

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
#include <deque>
#include <memory>

#include "cdp/chromium_launcher.h"
#include "cdp/endpoint.h"
#include "player/console.h"
#include "player/endpoint_connection.h"
#include "player/endpoint_totals.h"
#include "player/endpoints.h"
#include "player/options.h"
#include "player/results.h"
#include "player/run_status.h"
#include "player/signals.h"

namespace player {

// Plays up to options.jobs scripts at once, each by a player process of its
// own (calls into a browser wait on their one thread, so one process plays
// one script at a time). Without endpoints each child launches one browser
// and plays its share of the scripts in turn there, each in a browser
// context of its own: a browser's start costs more than most scripts. With
// endpoints each child plays one script, at the endpoint with the most free
// capacity; a child whose endpoint is full or silent hands its script back,
// and it moves to another endpoint with free capacity, or else waits a pause
// that doubles (as one connection's tries do) and goes wherever there is
// room then. Each child reports into a JUnit file of its own; its output is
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
    // Where scripts play: the endpoints, or browsers launched by the children.
    struct Place {
        QString address;  // empty: a launched browser
        QString shown;    // masked
        int capacity = 0;
        int running = 0;
        int given = 0;  // scripts started there
    };
    std::vector<Place> places;
    if (options.endpoints.empty()) {
        places.push_back(Place{{}, {}, options.jobs});
    } else {
        const std::vector<int> capacities = effectiveCapacities(options.endpoints, options.jobs);
        for (std::size_t index = 0; index < capacities.size(); ++index) {
            const QString& address = options.endpoints[index].address;
            places.push_back(Place{address, cdp::maskedAddress(QUrl(address)), capacities[index]});
        }
    }
    const bool mayMove = places.size() > 1;
    struct Job {
        QStringList scripts;
        QString report;
        std::unique_ptr<QProcess> process;
        int status = kBrowserError;
        bool finished = false;
        int place = -1;
        int avoid = -1;            // the endpoint that just handed the script back
        qint64 notBeforeMs = 0;    // on the run's clock
        QElapsedTimer firstTried;  // for --connect-timeout over every endpoint tried
        int earlierAttempts = 0;
        int pauseMs = kFirstPauseMs;
        QString lost;  // why its player ended without reporting every script
    };
    // Shares dealt in turn, so that with --durations each child gets some
    // of the longest scripts.
    const qsizetype children = options.endpoints.empty()
                                   ? std::min<qsizetype>(options.jobs, options.scripts.size())
                                   : options.scripts.size();
    std::vector<Job> jobs(static_cast<std::size_t>(children));
    for (qsizetype index = 0; index < options.scripts.size(); ++index)
        jobs[std::size_t(index % children)].scripts << options.scripts[index];
    std::deque<std::size_t> waiting;
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        jobs[index].report = reports.filePath(QStringLiteral("%1.xml").arg(index));
        waiting.push_back(index);
    }
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer pauseOver;
    pauseOver.setSingleShot(true);
    QObject::connect(&pauseOver, &QTimer::timeout, &loop, &QEventLoop::quit);
    int running = 0;
    std::size_t done = 0;  // jobs
    qsizetype scriptsDone = 0;
    // A signal: no script starts any more, and the running children get it
    // too (each stops its browser and writes its report); the run ends
    // when they have.
    const InterruptGuard guard([&](int signal) {
        done += waiting.size();
        for (const std::size_t index : waiting) {
            scriptsDone += jobs[index].scripts.size();
            jobs[index].lost = QStringLiteral("interrupted by %1").arg(signalName(signal));
        }
        waiting.clear();
        for (Job& job : jobs)
            if (job.process && job.process->state() != QProcess::NotRunning)
                ::kill(pid_t(job.process->processId()), signal);
        loop.quit();
    });
    const auto ended = [&](std::size_t index) {
        Job& job = jobs[index];
        job.finished = true;
        --places[std::size_t(job.place)].running;
        --running;
        ++done;
        scriptsDone += job.scripts.size();
        loop.quit();
    };
    const auto startOn = [&](std::size_t index, int placeIndex) {
        Job& job = jobs[index];
        Place& place = places[std::size_t(placeIndex)];
        job.place = placeIndex;
        ++place.running;
        ++place.given;
        ++running;
        Options child = options;
        child.handBackWhenBusy = mayMove;
        if (job.firstTried.isValid()) {
            child.earlierWaitSeconds = double(job.firstTried.elapsed()) / 1000.0;
            child.earlierAttempts = job.earlierAttempts;
            child.connectTimeoutSeconds =
                std::max(0.001, options.connectTimeoutSeconds - child.earlierWaitSeconds);
        } else {
            job.firstTried.start();
        }
        if (job.process) job.process.release()->deleteLater();  // its signal may be on the stack
        job.process = std::make_unique<QProcess>();
        job.process->setProcessChannelMode(QProcess::MergedChannels);
        job.process->setProgram(QCoreApplication::applicationFilePath());
        job.process->setArguments(childArguments(child, job.scripts, job.report, place.address));
        QProcessEnvironment environment = childEnvironment(options, place.address);
        environment.insert(QStringLiteral("TMPDIR"), childTemporary);
        job.process->setProcessEnvironment(environment);
        QObject::connect(
            job.process.get(), &QProcess::finished,
            [&, index, process = job.process.get()](int code, QProcess::ExitStatus exit) {
                Job& job = jobs[index];
                const QByteArray output = process->readAll();
                console.clearProgress();
                std::fputs(output.constData(), stdout);
                const bool normal = exit == QProcess::NormalExit;
                if (normal && code == kEndpointBusy && !InterruptGuard::received()) {
                    // Handed back: what that try cost is in its report.
                    for (const ReportedScript& tried : readReportedScripts(job.report))
                        job.earlierAttempts = tried.connectAttempts;
                    QFile::remove(job.report);
                    --places[std::size_t(job.place)].running;
                    --running;
                    job.avoid = job.place;
                    job.notBeforeMs = clock.elapsed();
                    waiting.push_front(index);
                    loop.quit();
                    return;
                }
                job.status = !normal ? kStepFailed : code == kEndpointBusy ? kBrowserError : code;
                if (!normal) {
                    job.lost = QStringLiteral("the player crashed");
                    console.line(QStringLiteral("%1: %2").arg(job.scripts.join(", "), job.lost));
                }
                ended(index);
            });
        QObject::connect(
            job.process.get(), &QProcess::errorOccurred,
            [&, index, process = job.process.get()](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart) return;
                jobs[index].lost =
                    QStringLiteral("cannot start a player: %1").arg(process->errorString());
                console.line(
                    QStringLiteral("%1: %2").arg(jobs[index].scripts.join(", "), jobs[index].lost));
                ended(index);
            });
        job.process->start();
    };
    // The place with the most free capacity, other than `avoid`; -1: none.
    const auto roomiest = [&](int avoid) {
        int best = -1;
        for (int index = 0; index < int(places.size()); ++index) {
            const Place& place = places[std::size_t(index)];
            if (index == avoid || place.running >= place.capacity) continue;
            const Place* other = best < 0 ? nullptr : &places[std::size_t(best)];
            const int free = place.capacity - place.running;
            // Equal room: the one given fewer scripts so far, so that one at
            // a time still goes round them all.
            if (!other || free > other->capacity - other->running ||
                (free == other->capacity - other->running && place.given < other->given))
                best = index;
        }
        return best;
    };
    const auto startNext = [&] {
        for (auto next = waiting.begin(); next != waiting.end() && running < options.jobs;) {
            const std::size_t index = *next;
            Job& job = jobs[index];
            if (job.notBeforeMs > clock.elapsed()) {
                ++next;
                continue;
            }
            const int place = roomiest(job.avoid);
            if (place < 0 && job.avoid >= 0) {
                // No other endpoint has room: the script waits its pause.
                console.line(QStringLiteral("%1: no other endpoint is free; trying again in %2 s")
                                 .arg(job.scripts.join(", "))
                                 .arg(job.pauseMs / 1000.0));
                job.avoid = -1;
                job.notBeforeMs = clock.elapsed() + job.pauseMs;
                job.pauseMs = std::min(job.pauseMs * 2, kLongestPauseMs);
                ++next;
                continue;
            }
            if (place < 0) break;  // every place is full
            if (job.avoid >= 0)
                console.line(QStringLiteral("%1: moving to %2")
                                 .arg(job.scripts.join(", "), places[std::size_t(place)].shown));
            job.avoid = -1;
            next = waiting.erase(next);
            startOn(index, place);
        }
    };
    startNext();
    while (done < jobs.size()) {
        console.progress(QStringLiteral("%1 of %2 scripts done, %3 players running")
                             .arg(scriptsDone)
                             .arg(options.scripts.size())
                             .arg(running));
        // Wake up when the first paused script may go again.
        qint64 soonest = -1;
        for (const std::size_t index : waiting)
            if (jobs[index].notBeforeMs > clock.elapsed() &&
                (soonest < 0 || jobs[index].notBeforeMs < soonest))
                soonest = jobs[index].notBeforeMs;
        if (soonest >= 0) pauseOver.start(int(soonest - clock.elapsed()) + 1);
        loop.exec();
        pauseOver.stop();
        startNext();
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
    std::vector<ScriptResult> unreported;
    for (const Job& job : jobs) {
        // A share that a signal kept from starting has no player; its
        // scripts are in the report all the same, as not played.
        if (!job.process && job.lost.isEmpty()) continue;
        if (job.process) {
            started += job.scripts.size();
            status = worse(status, job.status);
        }
        QStringList missing = job.scripts;
        if (job.process && QFileInfo::exists(job.report)) {
            parts << job.report;
            for (const ReportedScript& script : readReportedScripts(job.report)) {
                passed += script.passed;
                flaky += script.flaky;
                missing.removeOne(script.name);
            }
        }
        for (const QString& path : missing) {
            ScriptResult result;
            result.path = path;
            result.openError = job.lost.isEmpty()
                                   ? QStringLiteral("the player ended without reporting it")
                                   : job.lost;
            result.exitStatus = job.status;
            unreported.push_back(result);
        }
    }
    if (!unreported.empty() && !options.report.isEmpty()) {
        const QString part = reports.filePath(QStringLiteral("unreported.xml"));
        QString error;
        if (writeJUnitReport(part, unreported, &error))
            parts << part;
        else
            printError(QStringLiteral("report %1: %2").arg(part, error));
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
        status = worse(status, interruptedStatus(signal));
    }
    if (!options.report.isEmpty()) {
        QString error;
        if (!mergeJUnitReports(options.report, parts, &error, options.scripts) || !error.isEmpty())
            printError(QStringLiteral("report %1: %2").arg(options.report, error));
    }
    return status;
}

}  // namespace player
