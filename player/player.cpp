#include "player/player.h"

#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>

#include "cdp/cdp_connection.h"
#include "cdp/chromium_launcher.h"
#include "cdp/context_sweep.h"
#include "cdp/endpoint.h"
#include "cdp/page_session.h"
#include "player/companion.h"
#include "player/console.h"
#include "player/durations.h"
#include "player/endpoint_connection.h"
#include "player/endpoint_totals.h"
#include "player/options.h"
#include "player/results.h"
#include "player/retries.h"
#include "player/script_player.h"
#include "player/signals.h"

namespace player {

namespace {

void printError(const QString& text) {
    std::fputs(("scriptplayer: " + text + "\n").toUtf8().constData(), stderr);
    std::fflush(stderr);
}

int worse(int a, int b) {
    // A browser that is gone outranks a failed step; both outrank success.
    const auto rank = [](int status) {
        return status > kBrowserError    ? 4
               : status == kBrowserError ? 3
               : status == kUsageError   ? 2
                                         : status;
    };
    return rank(a) >= rank(b) ? a : b;
}

void writeReport(const Options& options, const std::vector<ScriptResult>& results) {
    if (options.report.isEmpty()) return;
    QString error;
    if (!writeJUnitReport(options.report, results, &error))
        printError(QStringLiteral("cannot write the report %1: %2").arg(options.report, error));
}

// A result for a script that was never played, with the reason.
ScriptResult notPlayed(const QString& path, const script::Script& script, const QString& reason,
                       int exitStatus) {
    ScriptResult result;
    result.path = path;
    result.address = script.address;
    result.openError = reason;
    result.exitStatus = exitStatus;
    return result;
}

// Plays the scripts one after another, each in a page of its own in one
// browser.
int playInTurn(const Options& options, const std::vector<script::Script>& scripts,
               const std::vector<Companion>& companions) {
    Console console(stdout);
    std::unique_ptr<cdp::PageSession> first;
    cdp::PageSession* current = nullptr;
    // A signal stops the browser (which ends every wait on it); the script
    // then ends as interrupted and the report is written.
    std::function<void(int)> whileConnecting;
    const InterruptGuard guard([&](int signal) {
        if (!current) {
            if (whileConnecting) whileConnecting(signal);
            return;
        }
        if (cdp::ChromiumLauncher* browser = current->browser())
            browser->stop();
        else if (current->isConnected())
            current->session().connection().close();
    });
    const auto interrupted = [] { return InterruptGuard::received() != 0; };
    QString endpoint = QStringLiteral("local browser");
    double waitSeconds = 0;
    int connectAttempts = 0;
    QElapsedTimer connected;
    cdp::PageSession::LaunchOptions launch;
    launch.executable = options.browser;
    launch.visible = options.show;
    if (options.connect.isEmpty()) {
        console.progress(QStringLiteral("starting %1").arg(options.browser));
        QElapsedTimer clock;
        clock.start();
        auto opened = cdp::PageSession::launch(launch);
        waitSeconds = clock.nsecsElapsed() / 1e9;
        console.clearProgress();
        if (!opened.ok()) {
            printError(
                QStringLiteral("cannot start the browser: %1").arg(opened.status().message()));
            return kBrowserError;
        }
        first = std::move(opened.value());
    } else {
        // Nothing of ours runs while a connection waits in a queue: the
        // report of the scripts that did not play is all there is to write.
        whileConnecting = [&](int signal) {
            console.clearProgress();
            printError(QStringLiteral("interrupted by %1 while waiting for a browser at %2")
                           .arg(signalName(signal), cdp::maskedAddress(QUrl(options.connect))));
            std::vector<ScriptResult> results;
            for (std::size_t index = 0; index < scripts.size(); ++index)
                results.push_back(
                    notPlayed(options.scripts[qsizetype(index)], scripts[index],
                              QStringLiteral("interrupted by %1").arg(signalName(signal)),
                              interruptedStatus(signal)));
            writeReport(options, results);
            std::fflush(stdout);
            std::_Exit(interruptedStatus(signal));
        };
        EndpointPage page = openEndpointPage(options, console, interrupted);
        whileConnecting = nullptr;
        endpoint = page.endpoint;
        waitSeconds = page.waitSeconds + options.earlierWaitSeconds;
        connectAttempts = page.attempts + options.earlierAttempts;
        if (page.busy && !InterruptGuard::received()) {
            // The parent moves the script to another endpoint or pauses it;
            // the report it reads says what this try cost.
            console.line(QStringLiteral("%1: %2 at %3")
                             .arg(options.scripts.join(QStringLiteral(", ")),
                                  page.failure.message(), endpoint));
            std::vector<ScriptResult> results;
            for (std::size_t index = 0; index < scripts.size(); ++index) {
                results.push_back(notPlayed(options.scripts[qsizetype(index)], scripts[index],
                                            page.failure.message(), kEndpointBusy));
                results.back().endpoint = endpoint;
                results.back().browserWaitSeconds = index == 0 ? waitSeconds : 0;
                results.back().connectAttempts = index == 0 ? connectAttempts : 0;
            }
            writeReport(options, results);
            return kEndpointBusy;
        }
        if (!page.session) {
            const QString reason = InterruptGuard::received()
                                       ? QStringLiteral("interrupted by %1")
                                             .arg(signalName(InterruptGuard::received()))
                                       : page.failure.message();
            printError(QStringLiteral("cannot use the browser at %1: %2").arg(endpoint, reason));
            const int status = InterruptGuard::received()
                                   ? interruptedStatus(InterruptGuard::received())
                                   : kBrowserError;
            std::vector<ScriptResult> results;
            for (std::size_t index = 0; index < scripts.size(); ++index) {
                results.push_back(notPlayed(options.scripts[qsizetype(index)], scripts[index],
                                            QStringLiteral("no browser: %1").arg(reason), status));
                results.back().endpoint = endpoint;
                results.back().browserWaitSeconds = index == 0 ? waitSeconds : 0;
                results.back().connectAttempts = index == 0 ? connectAttempts : 0;
            }
            writeReport(options, results);
            return status;
        }
        first = std::move(page.session);
        connected.start();
        console.line(QStringLiteral("connected to %1 after %2 s (%3 attempt%4)")
                         .arg(endpoint, QString::number(waitSeconds, 'f', 2))
                         .arg(connectAttempts)
                         .arg(connectAttempts == 1 ? "" : "s"));
    }
    ScriptPlayer player(options, console);
    if (connected.isValid()) player.setEndpointSession(&connected);
    // Scripts that take turns in a browser of our own each get a page of
    // their own in its one context, swept of what the scripts before left
    // (pages, cookies, cache, storage): as clean as a new browser context,
    // which costs several times as much. `first` keeps its blank page.
    std::unique_ptr<cdp::ContextSweep> sweep;
    const auto watchContext = [&] {
        auto watched = cdp::ContextSweep::watch(first->session().sharedConnection());
        sweep = watched.ok() ? std::move(watched.value()) : nullptr;
        return watched.status();
    };
    automation::Status watching;
    if (first->browser() && scripts.size() > 1) watching = watchContext();
    std::vector<ScriptResult> results;
    int status = kAllDone;
    for (std::size_t index = 0; index < scripts.size(); ++index) {
        const QString& path = options.scripts[qsizetype(index)];
        if (const int signal = InterruptGuard::received()) {
            results.push_back(notPlayed(path, scripts[index],
                                        QStringLiteral("interrupted by %1").arg(signalName(signal)),
                                        interruptedStatus(signal)));
            continue;
        }
        // A browser of our own that went away during the script before (it
        // crashed, or was killed) is started again for this one: the loss
        // costs the script it happened in, not the ones after it.
        if (index > 0 && first->browser() && !first->browser()->isRunning()) {
            console.line(QStringLiteral("the browser went away: starting it again"));
            auto opened = cdp::PageSession::launch(launch);
            if (opened.ok()) {
                first = std::move(opened.value());
                current = first.get();
                if (sweep) watching = watchContext();
            } else {
                console.line(QStringLiteral("cannot start the browser again: %1")
                                 .arg(opened.status().message()));
            }
        }
        // A failed script is played again from its start, each time on a
        // fresh page, up to --retries more times.
        const int tries = 1 + options.retries;
        ScriptResult played;
        // The page of the script's latest try, unless that was `first`.
        std::unique_ptr<cdp::PageSession> scriptPage;
        for (int attempt = 1; attempt <= tries; ++attempt) {
            automation::Result<std::unique_ptr<cdp::PageSession>> another = nullptr;
            cdp::PageSession* session = first.get();
            if (attempt == 1 && (sweep || !watching.ok())) {
                // Each script starts from a swept context, as from a new
                // one; its replays keep what its earlier tries left, on a
                // fresh page.
                scriptPage.reset();
                automation::Status swept =
                    !watching.ok()
                        ? watching
                        : sweep->sweep(first->session(), cdp::CdpConnection::kDefaultTimeoutMs);
                another = swept.ok() ? first->openAnotherPage()
                                     : swept.withContext(QStringLiteral("no clean page"));
                session = another.ok() ? another.value().get() : nullptr;
            } else if (index > 0 || attempt > 1) {
                // An endpoint's browser gets pages only, as it may not allow
                // more than one context to a connection.
                cdp::PageSession* from = scriptPage ? scriptPage.get() : first.get();
                another = from->openAnotherPage();
                session = another.ok() ? another.value().get() : nullptr;
            }
            if (!session) {
                played = notPlayed(path, scripts[index],
                                   QStringLiteral("no page: %1").arg(another.status().message()),
                                   kBrowserError);
                console.line(summaryLine(played));
            } else {
                current = session;
                played = player.play(*session, path, scripts[index], companions[index]);
                current = first.get();
                if (another.ok()) scriptPage = std::move(another.value());
            }
            played.attempts = attempt;
            if (!worthReplaying(played) || attempt == tries) break;
            console.line(replayLine(played, attempt + 1, tries));
        }
        if (played.attempts > 1 && played.exitStatus == kAllDone) {
            played.flaky = true;
            console.line(flakyLine(played));
        }
        results.push_back(played);
        ScriptResult& result = results.back();
        result.endpoint = endpoint;
        if (index == 0) {
            result.browserWaitSeconds = waitSeconds;
            result.connectAttempts = connectAttempts;
        }
        status = worse(status, result.exitStatus);
    }
    current = nullptr;
    // The parent of a --jobs run sums up the whole run.
    if (scripts.size() > 1 && !options.partOfRun) {
        int passed = 0;
        int flaky = 0;
        for (const ScriptResult& result : results) {
            passed += result.exitStatus == kAllDone;
            flaky += result.flaky;
        }
        console.line(QStringLiteral("%1 scripts: %2 played through%3, %4 failed")
                         .arg(results.size())
                         .arg(passed)
                         .arg(flaky ? QStringLiteral(" (%1 flaky)").arg(flaky) : QString())
                         .arg(int(results.size()) - passed));
        for (const QString& line : totalLines(endpointTotals(results))) console.line(line);
    }
    if (const int signal = InterruptGuard::received()) {
        console.line(QStringLiteral("interrupted by %1").arg(signalName(signal)));
        status = worse(status, interruptedStatus(signal));
    }
    writeReport(options, results);
    // The browser and its profile folder go before the program ends.
    first.reset();
    return status;
}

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
        for (const std::size_t index : waiting) scriptsDone += jobs[index].scripts.size();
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
            child.earlierWaitSeconds = job.firstTried.elapsed() / 1000.0;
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
        job.process->setProcessEnvironment(childEnvironment(options, place.address));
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
                if (!normal)
                    console.line(
                        QStringLiteral("%1: the player crashed").arg(job.scripts.join(", ")));
                ended(index);
            });
        QObject::connect(
            job.process.get(), &QProcess::errorOccurred,
            [&, index, process = job.process.get()](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart) return;
                console.line(QStringLiteral("%1: cannot start a player: %2")
                                 .arg(jobs[index].scripts.join(", "), process->errorString()));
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
    for (const Job& job : jobs) {
        if (!job.process) continue;
        started += job.scripts.size();
        status = worse(status, job.status);
        if (!QFileInfo::exists(job.report)) continue;
        parts << job.report;
        for (const ReportedScript& script : readReportedScripts(job.report)) {
            passed += script.passed;
            flaky += script.flaky;
        }
    }
    console.line(QStringLiteral("%1 scripts: %2 played through%3, %4 failed")
                     .arg(options.scripts.size())
                     .arg(passed)
                     .arg(flaky ? QStringLiteral(" (%1 flaky)").arg(flaky) : QString())
                     .arg(started - passed));
    for (const QString& line : totalLines(endpointTotals(parts))) console.line(line);
    if (const int signal = InterruptGuard::received()) {
        console.line(QStringLiteral("interrupted by %1: %2 scripts not played")
                         .arg(signalName(signal))
                         .arg(options.scripts.size() - started));
        status = worse(status, interruptedStatus(signal));
    }
    if (!options.report.isEmpty()) {
        QString error;
        if (!mergeJUnitReports(options.report, parts, &error, options.scripts) || !error.isEmpty())
            printError(QStringLiteral("report %1: %2").arg(options.report, error));
    }
    return status;
}

int play(const Options& options, const std::vector<script::Script>& scripts,
         const std::vector<Companion>& companions) {
    // Several endpoints share the scripts out even one at a time.
    if ((options.jobs > 1 && scripts.size() > 1) || options.endpoints.size() > 1)
        return playAtOnce(options);
    return playInTurn(options, scripts, companions);
}

}  // namespace

int runPlayer(const QStringList& arguments) {
    const CommandLine line = parseCommandLine(arguments);
    if (line.help) {
        std::fputs(helpText().toUtf8().constData(), stdout);
        return kAllDone;
    }
    if (line.version) {
        std::fputs(versionText().toUtf8().constData(), stdout);
        return kAllDone;
    }
    if (!line.error.isEmpty()) {
        printError(line.error);
        std::fputs("Try 'scriptplayer --help' for more information.\n", stderr);
        return kUsageError;
    }
    const Options& options = line.options;

    // Every script is read and checked before anything is played, and every
    // problem of every script is told at once.
    // A companion that cannot be used is told, and its script plays as its
    // lines say; --strict leaves every companion unread.
    std::vector<script::Script> scripts;
    std::vector<Companion> companions;
    QStringList problems;
    for (const QString& path : options.scripts) {
        scripts.push_back(script::readScriptFile(path));
        CompanionRead companion;
        if (!options.strict) companion = readCompanion(path, scripts.back());
        if (!companion.problem.isEmpty()) printError(companion.problem);
        companions.push_back(std::move(companion.companion));
        problems << scriptProblems(path, scripts.back(), options, companions.back());
    }
    // A --value that no fill line takes would be lost without a word.
    for (const auto& [lineNumber, text] : options.values) {
        bool taken = false;
        for (const script::Script& script : scripts)
            for (const script::Step& step : script.steps)
                taken = taken ||
                        (step.lineNumber == lineNumber && (step.kind == script::Kind::FillText ||
                                                           step.kind == script::Kind::FillTitle));
        if (!taken)
            problems << QStringLiteral(
                            "--value %1=…: line %1 is no 填表文本 or 填表标题 line of "
                            "the scripts given")
                            .arg(lineNumber);
    }
    if (!problems.isEmpty()) {
        for (const QString& problem : problems)
            std::fputs((problem + "\n").toUtf8().constData(), stderr);
        printError(QStringLiteral("nothing played: %1 problem%2")
                       .arg(problems.size())
                       .arg(problems.size() == 1 ? "" : "s"));
        return kUsageError;
    }
    if (!options.durations.isEmpty()) {
        QHash<QString, double> seconds;
        QString error;
        if (!readDurations(options.durations, seconds, error)) {
            printError(QStringLiteral("--durations: %1").arg(error));
            return kUsageError;
        }
        Options ordered = options;
        std::vector<script::Script> orderedScripts;
        std::vector<Companion> orderedCompanions;
        ordered.scripts.clear();
        for (const std::size_t index : longestFirst(options.scripts, seconds)) {
            ordered.scripts << options.scripts[qsizetype(index)];
            orderedScripts.push_back(scripts[index]);
            orderedCompanions.push_back(companions[index]);
        }
        return play(ordered, orderedScripts, orderedCompanions);
    }
    return play(options, scripts, companions);
}

}  // namespace player
