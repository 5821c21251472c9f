#include "scriptplayer/play_in_turn.h"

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
#include "player/exit_status.h"
#include "player/junit_report.h"
#include "player/results.h"
#include "player/script_player.h"
#include "scriptplayer/console.h"
#include "scriptplayer/console_report.h"
#include "scriptplayer/endpoint_connection.h"
#include "scriptplayer/endpoint_totals.h"
#include "scriptplayer/options.h"
#include "scriptplayer/print_error.h"
#include "scriptplayer/retries.h"
#include "scriptplayer/signals.h"

namespace scriptplayer {

namespace {

using player::kAllDone;
using player::kBrowserError;
using player::ScriptResult;

// A result for a script that was never played, with the reason.
ScriptResult notPlayed(const QString& path, const script::Script& script, const QString& reason,
                       int exitStatus, int runIndex) {
    ScriptResult result;
    result.path = path;
    result.address = script.address;
    result.openError = reason;
    result.exitStatus = exitStatus;
    result.runIndex = runIndex;
    return result;
}

// Writes the report once more (it was written as each script ended) and
// says when it could not be written; returns `status`.
int finish(const player::JUnitReport& report, int status) {
    if (const automation::Status written = report.write(); !written)
        printError(
            QStringLiteral("cannot write the report %1: %2").arg(report.path(), written.message()));
    return status;
}

}  // namespace

// Plays the scripts one after another, each in a page of its own in one
// browser.
int playInTurn(const Options& options, const std::vector<script::Script>& scripts,
               const std::vector<player::Companion>& companions) {
    Console console(stdout);
    player::JUnitReport report(options.report);
    // Tells the report of scripts that never played, and writes it.
    const auto reportNotPlayed = [&](const std::vector<ScriptResult>& results) {
        for (const ScriptResult& result : results) report.scriptEnded(result);
    };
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
                                            reason, kBrowserError, int(index)));
            reportNotPlayed(results);
            return finish(report, kBrowserError);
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
                              player::interruptedStatus(signal), int(index)));
            reportNotPlayed(results);
            finish(report, 0);
            std::fflush(stdout);
            std::_Exit(player::interruptedStatus(signal));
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
                                            page.failure.message(), kEndpointBusy, int(index)));
                results.back().endpoint = endpoint;
                results.back().browserWaitSeconds = index == 0 ? waitSeconds : 0;
                results.back().connectAttempts = index == 0 ? connectAttempts : 0;
            }
            reportNotPlayed(results);
            return finish(report, kEndpointBusy);
        }
        if (!page.session) {
            const QString reason = InterruptGuard::received()
                                       ? QStringLiteral("interrupted by %1")
                                             .arg(signalName(InterruptGuard::received()))
                                       : page.failure.message();
            printError(QStringLiteral("cannot use the browser at %1: %2").arg(endpoint, reason));
            const int status = InterruptGuard::received()
                                   ? player::interruptedStatus(InterruptGuard::received())
                                   : kBrowserError;
            std::vector<ScriptResult> results;
            for (std::size_t index = 0; index < scripts.size(); ++index) {
                results.push_back(notPlayed(options.scripts[qsizetype(index)], scripts[index],
                                            QStringLiteral("no browser: %1").arg(reason), status,
                                            int(index)));
                results.back().endpoint = endpoint;
                results.back().browserWaitSeconds = index == 0 ? waitSeconds : 0;
                results.back().connectAttempts = index == 0 ? connectAttempts : 0;
            }
            reportNotPlayed(results);
            return finish(report, status);
        }
        first = std::move(page.session);
        connected.start();
        console.line(QStringLiteral("connected to %1 after %2 s (%3 attempt%4)")
                         .arg(endpoint, QString::number(waitSeconds, 'f', 2))
                         .arg(connectAttempts)
                         .arg(connectAttempts == 1 ? "" : "s"));
    }
    ConsoleReport consoleReport(console);
    player::PlayObservers observers{&consoleReport, &report};
    player::ScriptPlayer player(options.play, observers);
    player.setGoneReason([&connected]() -> player::GoneReason {
        if (const int signal = InterruptGuard::received())
            return {QStringLiteral("interrupted by %1").arg(signalName(signal)),
                    player::interruptedStatus(signal)};
        if (connected.isValid())
            return {QStringLiteral("the browser went away: the endpoint ended the session after %1")
                        .arg(player::secondsText(double(connected.nsecsElapsed()) / 1e9)),
                    kBrowserError};
        return {QStringLiteral("the browser went away"), kBrowserError};
    });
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
                                        player::interruptedStatus(signal), int(index)));
            report.scriptEnded(results.back());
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
        Tries retries(options.retries);
        ScriptResult played;
        // What the report says of where the script ran: its first try
        // carries the wait for the browser, which only the first script had.
        player::ScriptRun run{int(index), 1, endpoint, index == 0 ? waitSeconds : 0,
                              index == 0 ? connectAttempts : 0};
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
            run.attempt = attempt;
            if (!session) {
                played = notPlayed(path, scripts[index],
                                   QStringLiteral("no page: %1").arg(another.status().message()),
                                   kBrowserError, int(index));
                played.attempts = attempt;
                played.endpoint = run.endpoint;
                played.browserWaitSeconds = run.browserWaitSeconds;
                played.connectAttempts = run.connectAttempts;
                observers.scriptEnded(played);
            } else {
                current = session;
                played = player.play(*session, path, scripts[index], companions[index], run);
                current = first.get();
                if (another.ok()) scriptPage = std::move(another.value());
            }
            if (!retries.again(played)) break;
            console.line(replayLine(played, attempt + 1, tries));
        }
        if (played.flaky) console.line(flakyLine(played));
        results.push_back(played);
        status = player::worse(status, played.exitStatus);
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
        status = player::worse(status, player::interruptedStatus(signal));
    }
    finish(report, status);
    // The browser and its profile folder go before the program ends.
    first.reset();
    return status;
}

}  // namespace scriptplayer
