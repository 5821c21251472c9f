#include "player/play_in_turn.h"

#include <QElapsedTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "cdp/cdp_connection.h"
#include "cdp/chromium_launcher.h"
#include "cdp/context_sweep.h"
#include "cdp/endpoint.h"
#include "cdp/page_session.h"
#include "player/companion.h"
#include "player/console.h"
#include "player/endpoint_connection.h"
#include "player/endpoint_totals.h"
#include "player/options.h"
#include "player/results.h"
#include "player/retries.h"
#include "player/run_status.h"
#include "player/script_player.h"
#include "player/signals.h"

namespace player {

namespace {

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

}  // namespace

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
        waitSeconds = double(clock.nsecsElapsed()) / 1e9;
        console.clearProgress();
        if (!opened.ok()) {
            const QString reason =
                QStringLiteral("cannot start the browser: %1").arg(opened.status().message());
            printError(reason);
            std::vector<ScriptResult> results;
            for (std::size_t index = 0; index < scripts.size(); ++index)
                results.push_back(notPlayed(options.scripts[qsizetype(index)], scripts[index],
                                            reason, kBrowserError));
            writeReport(options, results);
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
        // The report so far: a player that is killed or crashes later
        // still leaves the scripts it finished.
        if (index + 1 < scripts.size()) writeReport(options, results);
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

}  // namespace player
