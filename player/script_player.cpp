/*
 * Plays one script on a page host and builds its result: it loads the address, then plays each
 * step by polling for its element until the step's deadline, trying the companion's recorded
 * alternatives after the line's own code, and saves a screenshot and stops on a failure unless
 * told to keep going. A lost connection anywhere turns the outcome into the gone reason and its
 * exit status. Every stage is told to the observer in the documented order. The free functions
 * format the step, summary and problem lines the console and checks print.
 */
#include "player/script_player.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "page/page_host.h"
#include "page/web_page.h"
#include "player/exit_status.h"

namespace player {

namespace {

using script::Kind;

// How often a step looks again for an element that is not there yet.
constexpr int kPollIntervalMs = 100;
// How often a pause tells how much of it is left.
constexpr int kPauseTickMs = 100;
// Longer code is cut to 59 characters plus an ellipsis, so the quoted text holds at most 60.
constexpr int kShownCodeLength = 60;
// A page gets at least this long to load, however short the element wait:
// a busy machine or a slow server is not a fault of the script.
constexpr int kMinimumLoadTimeoutMs = 30000;

// Used when no gone-reason callback is set, together with kBrowserError.
const QString kBrowserGone = QStringLiteral("the browser went away");

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

// Carriage returns and tabs become spaces so the shown code keeps to one line; a 100-character
// code shows as its first 59 characters and "…", in quotes.
QString shownCode(const std::string& code) {
    QString shown = fromUtf8(code);
    shown.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (shown.size() > kShownCodeLength) shown = shown.left(kShownCodeLength - 1) + QChar(0x2026);
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// Six significant digits drop trailing zeros: 10.0 gives "10 s", 2.5 gives "2.5 s".
QString timeoutText(double seconds) { return QString::number(seconds, 'g', 6) + " s"; }

// These kinds run inside followNavigation, so a page load they start is waited for.
bool startsNavigation(Kind kind) {
    return kind == Kind::ClickLink || kind == Kind::ClickButton || kind == Kind::RunScript;
}

bool isFill(Kind kind) { return kind == Kind::FillText || kind == Kind::FillTitle; }

// The index is the alternative's position in the companion list, skipped duplicates included: with
// [own code, X], X found gives "alternative 2".
QString foundByText(int index, const script::Alternative& alternative) {
    return QStringLiteral("found by alternative %1: %2 (code kind %3)")
        .arg(index)
        .arg(fromUtf8(alternative.code))
        .arg(alternative.codeKind);
}

// The address as an address bar reads it, so "example.com" works too.
QString addressUrl(const std::string& address) {
    return QUrl::fromUserInput(fromUtf8(address)).toString();
}

}  // namespace

// Always two decimals: 1.234 gives "1.23 s".
QString secondsText(double seconds) { return QString::number(seconds, 'f', 2) + " s"; }

QString stepTitle(const script::Step& step, int number, int count) {
    return QStringLiteral("%1/%2  line %3  %4  %5")
        .arg(number)
        .arg(count)
        .arg(step.lineNumber)
        .arg(fromUtf8(step.kindText), shownCode(step.code));
}

QStringList scriptProblems(const QString& path, const script::Script& script,
                           const PlaySettings& settings, const Companion& companion) {
    std::vector<script::Problem> problems = script.problems;
    for (const script::Step& step : script.steps) {
        if (!isFill(step.kind) || fillValue(step, settings, companion)) continue;
        const QString option =
            step.kind == Kind::FillText ? QStringLiteral("text") : QStringLiteral("title");
        problems.push_back({step.lineNumber, QStringLiteral("%1 needs a value to fill in: give "
                                                            "--%2, --%2-file or --value %3=TEXT")
                                                 .arg(fromUtf8(step.kindText), option)
                                                 .arg(step.lineNumber)});
    }
    std::stable_sort(problems.begin(), problems.end(),
                     [](const auto& a, const auto& b) { return a.lineNumber < b.lineNumber; });
    QStringList messages;
    for (const script::Problem& problem : problems) {
        messages << (problem.lineNumber > 0 ? QStringLiteral("%1:%2: %3")
                                                  .arg(path)
                                                  .arg(problem.lineNumber)
                                                  .arg(problem.message)
                                            : QStringLiteral("%1: %2").arg(path, problem.message));
    }
    return messages;
}

// The reason is added only for a failed step; the alternative and screenshot notes follow whenever
// set.
QString stepLine(const StepResult& step, int count) {
    QString line =
        QStringLiteral("%1/%2  line %3  %4  %5  %6  %7")
            .arg(step.number)
            .arg(count)
            .arg(step.lineNumber)
            .arg(fromUtf8(step.kind), shownCode(step.code),
                 step.outcome == Outcome::Ok ? QStringLiteral("ok") : QStringLiteral("failed"),
                 secondsText(step.seconds));
    if (step.outcome == Outcome::Failed) line += QStringLiteral("  ") + step.reason;
    if (!step.foundBy.isEmpty()) line += QStringLiteral("  ") + step.foundBy;
    if (!step.screenshot.isEmpty()) line += QStringLiteral(" (screenshot %1)").arg(step.screenshot);
    return line;
}

// Steps counts every step, including those recorded as not played after a stop: "s.ini: 4 of 6
// steps ok, 1 failed, 1 not played (3.20 s)".
QString summaryLine(const ScriptResult& result) {
    if (!result.opened)
        return QStringLiteral("%1: not played: %2").arg(result.path, result.openError);
    const int failed = result.count(Outcome::Failed);
    const int notRun = result.count(Outcome::NotRun);
    QString line = QStringLiteral("%1: %2 of %3 steps ok")
                       .arg(result.path)
                       .arg(result.count(Outcome::Ok))
                       .arg(result.steps.size());
    if (failed) line += QStringLiteral(", %1 failed").arg(failed);
    if (notRun) line += QStringLiteral(", %1 not played").arg(notRun);
    line += QStringLiteral(" (%1)").arg(secondsText(result.seconds));
    for (const StepResult& step : result.steps)
        if (!step.foundBy.isEmpty())
            line += QStringLiteral("; line %1 %2").arg(step.lineNumber).arg(step.foundBy);
    return line;
}

// A set gone-reason callback replaces both the default text and its exit status.
GoneReason ScriptPlayer::gone() const {
    if (goneReason_) return goneReason_();
    return {kBrowserGone, kBrowserError};
}

// 2.5 seconds gives 2500 ms, rounded to the nearest millisecond.
int ScriptPlayer::timeoutMs() const { return int(std::lround(settings_.timeoutSeconds * 1000.0)); }

// With a 10 s element wait a load gets 30000 ms; with 45 s it gets 45000.
int ScriptPlayer::loadTimeoutMs() const { return std::max(timeoutMs(), kMinimumLoadTimeoutMs); }

ScriptResult ScriptPlayer::play(page::PageHost& session, const QString& path,
                                const script::Script& script, const Companion& companion,
                                const ScriptRun& run) {
    QElapsedTimer timer;
    timer.start();
    ScriptResult result;
    result.path = path;
    result.address = script.address;
    result.started = QDateTime::currentDateTimeUtc();
    result.runIndex = run.runIndex;
    result.attempts = run.attempt;
    result.endpoint = run.endpoint;
    result.browserWaitSeconds = run.browserWaitSeconds;
    result.connectAttempts = run.connectAttempts;
    // Every return goes through here, so scriptEnded is told exactly once, with the elapsed time
    // and the flaky flag set from attempts and exit status.
    const auto end = [&] {
        result.seconds = double(timer.nsecsElapsed()) / 1e9;
        result.flaky = result.attempts > 1 && result.exitStatus == kAllDone;
        observer_.scriptEnded(result);
        return result;
    };
    observer_.scriptStarted(path, script);
    const automation::Status loaded = session.navigate(addressUrl(script.address), loadTimeoutMs());
    result.opened = loaded.ok();
    if (!result.opened) {
        // While still connected, a failed load counts as kStepFailed, which makes the script worth
        // replaying; a lost connection takes the gone reason instead.
        const bool isGone = !session.isConnected();
        const GoneReason why = isGone ? gone() : GoneReason{loaded.message(), kStepFailed};
        result.openError = QStringLiteral("line %1: %2").arg(script.addressLine).arg(why.text);
        result.exitStatus = why.exitStatus;
        return end();
    }
    const int count = int(script.steps.size());
    bool stopped = false;
    for (int index = 0; index < count; ++index) {
        const script::Step& step = script.steps[std::size_t(index)];
        // After a stop the remaining steps are recorded as not played, keeping their line, kind
        // and code for the summary, and nothing is told for them.
        if (stopped) {
            StepResult skipped;
            skipped.number = index + 1;
            skipped.lineNumber = step.lineNumber;
            skipped.kind = step.kindText;
            skipped.code = step.code;
            result.steps.push_back(skipped);
            continue;
        }
        StepResult played = playStep(session, step, companion, index + 1, count);
        if (played.outcome == Outcome::Failed) {
            // saveScreenshot returns an empty name on any failure, so screenshotTaken is told only
            // for a file that was written.
            if (!settings_.screenshotDir.isEmpty()) {
                played.screenshot = saveScreenshot(session, path, played);
                if (!played.screenshot.isEmpty())
                    observer_.screenshotTaken(played, played.screenshot);
            }
            const bool isGone = !session.isConnected();
            // While connected a failure raises the status to at least kStepFailed; a lost
            // connection replaces it with the gone status and always stops.
            result.exitStatus =
                !isGone ? std::max(result.exitStatus, int(kStepFailed)) : gone().exitStatus;
            stopped = isGone || !settings_.keepGoing;
        }
        observer_.stepEnded(played, count);
        result.steps.push_back(played);
        // A step that stopped the script gets no pause; a failed step under keepGoing and the last
        // step still pause.
        if (!stopped) pause(session, step, index + 1, count);
    }
    return end();
}

StepResult ScriptPlayer::playStep(page::PageHost& session, const script::Step& step,
                                  const Companion& companion, int number, int count) {
    StepResult result;
    result.number = number;
    result.lineNumber = step.lineNumber;
    result.kind = step.kindText;
    result.code = step.code;
    QElapsedTimer timer;
    timer.start();
    const QDeadlineTimer deadline(timeoutMs());
    observer_.stepStarted(step, number, count);

    // The value was checked before anything played.
    const std::string value =
        isFill(step.kind) ? fillValue(step, settings_, companion).value_or("") : std::string();
    // The operation exactly as the test button runs it with these fields.
    const auto performWith = [&](page::WebPage& page, const std::string& code,
                                 std::int32_t codeKind) {
        switch (step.kind) {
            case Kind::FillText:
            case Kind::FillTitle:
                return page.setValue(code, codeKind, value);
            case Kind::ClickLink:
                return page.clickLink(code, codeKind);
            case Kind::ClickButton:
                return page.clickButton(code, codeKind);
            // Running code has no element to find, so it always counts as done and is never polled
            // or retried with alternatives.
            case Kind::RunScript:
                page.runScript(code, "JavaScript");
                return true;
        }
        return false;
    };
    // The line's own code first, then the recorded alternatives, best
    // first; the line's own code among them is not tried twice.
    const LineExtras* extras = companion.find(step.lineNumber);
    int tried = 0;         // alternatives tried besides the line's own code
    int foundByIndex = 0;  // the alternative that found the element, from 1
    const auto perform = [&](page::WebPage& page) {
        // Reset on each try so an alternative from an earlier poll is not reported when a later
        // try succeeds otherwise.
        result.foundBy.clear();
        foundByIndex = 0;
        if (performWith(page, step.code, step.codeKind)) return true;
        if (!extras) return false;
        tried = 0;
        for (std::size_t index = 0; index < extras->alternatives.size(); ++index) {
            const script::Alternative& alternative = extras->alternatives[index];
            // An alternative equal in code and code kind to the line's own was already tried first
            // and is not counted in `tried`.
            if (alternative.code == step.code && alternative.codeKind == step.codeKind) continue;
            ++tried;
            if (performWith(page, alternative.code, alternative.codeKind)) {
                foundByIndex = int(index) + 1;
                result.foundBy = foundByText(foundByIndex, alternative);
                return true;
            }
        }
        return false;
    };

    bool done = false;
    auto navigation = page::Navigation::None;
    QString reason;
    // Each round rebinds and tries again; the reason is rewritten every round, so the last one is
    // what a failure reports.
    for (;;) {
        // A fresh binding every time: a click may have left the old
        // document behind, and a page may replace its document at any time.
        page::WebPage page;
        if (!session.rebind(page)) {
            reason =
                session.isConnected() ? QStringLiteral("the page has no document") : kBrowserGone;
        } else {
            if (startsNavigation(step.kind))
                navigation =
                    session.followNavigation([&] { done = perform(page); }, loadTimeoutMs());
            else
                done = perform(page);
            if (done) break;
            reason = QStringLiteral("element not found after %1")
                         .arg(timeoutText(settings_.timeoutSeconds));
            if (tried > 0)
                reason += QStringLiteral(", nor by its %1 recorded alternative%2")
                              .arg(tried)
                              .arg(tried == 1 ? "" : "s");
        }
        // The deadline is checked only after a try, so even a zero timeout gets one attempt.
        if (!session.isConnected() || deadline.hasExpired()) break;
        observer_.stepWaiting(step, number, count, double(timer.nsecsElapsed()) / 1e9);
        // Waits the smaller of the poll interval and what is left: 40 ms left means a 40 ms wait;
        // a false return from idle ends the polling.
        if (!session.idle(int(std::min<qint64>(kPollIntervalMs, deadline.remainingTime())))) break;
    }
    // A lost connection overrides even a done step, since nothing after it on the page can be
    // trusted to have happened.
    if (!session.isConnected()) {
        done = false;
        reason = gone().text;
    } else if (done && navigation == page::Navigation::TimedOut) {
        done = false;
        reason = QStringLiteral("the new page did not load within %1")
                     .arg(timeoutText(loadTimeoutMs() / 1000.0));
    }
    result.outcome = done ? Outcome::Ok : Outcome::Failed;
    if (!done) {
        result.reason = reason;
        result.foundBy.clear();
    }
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    // Told before play tells stepEnded, and only on success; extras is non-null whenever an
    // alternative index was set.
    if (done && foundByIndex > 0)
        observer_.alternativeUsed(result, foundByIndex,
                                  extras->alternatives[std::size_t(foundByIndex - 1)]);
    return result;
}

// No pause when the step has no seconds or the time scale is zero or below; 2 s at scale 0.5 waits
// 1000 ms, clamped to the largest int.
void ScriptPlayer::pause(page::PageHost& session, const script::Step& step, int number, int count) {
    if (step.seconds <= 0 || settings_.timeScale <= 0) return;
    const double total = step.seconds * settings_.timeScale;
    const int ms = int(std::min(total * 1000.0, 2147483647.0));
    QElapsedTimer timer;
    timer.start();
    QTimer ticker;
    // Reports the time left, never below zero, each tick while the session idles.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        observer_.pausing(step, number, count,
                          std::max(0.0, total - double(timer.nsecsElapsed()) / 1e9));
    });
    ticker.start(kPauseTickMs);
    session.idle(ms);
}

QString ScriptPlayer::saveScreenshot(page::PageHost& session, const QString& path,
                                     const StepResult& step) {
    const QByteArray png = session.screenshot();
    if (png.isEmpty()) return {};
    QDir directory(settings_.screenshotDir);
    if (!directory.exists() && !QDir().mkpath(settings_.screenshotDir)) return {};
    const QString name = QStringLiteral("%1-step%2-line%3.png")
                             .arg(QFileInfo(path).completeBaseName())
                             .arg(step.number)
                             .arg(step.lineNumber);
    QString file = directory.filePath(name);
    QFile out(file);
    // An open failure or a short write gives an empty name, the same as no PNG or no folder.
    if (!out.open(QIODevice::WriteOnly) || out.write(png) != png.size()) return {};
    return file;
}

}  // namespace player
