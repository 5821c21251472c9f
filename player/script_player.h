#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "player/companion.h"
#include "player/play_observer.h"
#include "player/play_settings.h"
#include "player/results.h"
#include "script/script_format.h"

namespace page {
class PageHost;
}

namespace player {

// Everything that keeps the script at `path` from being played with
// `settings` and its `companion`, one message per problem, "path:line: message".
QStringList scriptProblems(const QString& path, const script::Script& script,
                           const PlaySettings& settings, const Companion& companion = {});

// Where and how often a script is played, for its result: the caller knows,
// the script player does not.
struct ScriptRun {
    int runIndex = 0;               // which script of the run (ScriptResult::runIndex)
    int attempt = 1;                // 1, and more for a script played again
    QString endpoint;               // where it plays (masked), or "local browser"
    double browserWaitSeconds = 0;  // what it waited for a browser
    int connectAttempts = 0;        // connections tried for it
};

// Why the page's browser counts as gone, and the exit status that goes with
// it: the user's interrupt, an endpoint that ended its session, or a plain
// loss.
struct GoneReason {
    QString text;
    int exitStatus = 0;
};

// Plays one checked script on a page: opens its address, then performs
// each step as the script maker's test button does with the same fields,
// on a fresh binding to the page's current document. A step first waits
// for its element (up to the time-out), a step that starts a navigation
// waits for the new document's load, and then the step's pause follows.
// A step whose code finds nothing tries the codes that the companion
// recorded for its line, in order, in each round of the same wait.
// A fill line fills in what fillValue gives for it with the settings and
// the companion, so a caller with values per line passes them as the
// companion's values. What happens is told to the observer as it happens.
class ScriptPlayer {
public:
    ScriptPlayer(const PlaySettings& settings, PlayObserver& observer)
        : settings_(settings), observer_(observer) {}

    ScriptResult play(page::PageHost& session, const QString& path, const script::Script& script,
                      const Companion& companion = {}, const ScriptRun& run = {});

    // Says why the browser went away when a play finds it gone; without it,
    // "the browser went away" with kBrowserError.
    void setGoneReason(std::function<GoneReason()> goneReason) {
        goneReason_ = std::move(goneReason);
    }

private:
    StepResult playStep(page::PageHost& session, const script::Step& step,
                        const Companion& companion, int number, int count);
    void pause(page::PageHost& session, const script::Step& step, int number, int count);
    QString saveScreenshot(page::PageHost& session, const QString& path, const StepResult& step);
    int timeoutMs() const;
    int loadTimeoutMs() const;
    GoneReason gone() const;

    const PlaySettings& settings_;
    PlayObserver& observer_;
    std::function<GoneReason()> goneReason_;
};

// One line of output for a played step.
QString stepLine(const StepResult& step, int count);
// The closing line of a script.
QString summaryLine(const ScriptResult& result);
// A step as the progress line names it: "2/5  line 3  点击按钮  \"login\"".
QString stepTitle(const script::Step& step, int number, int count);
// "1.25 s".
QString secondsText(double seconds);

}  // namespace player
