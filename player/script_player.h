#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

#include "player/companion.h"
#include "player/console.h"
#include "player/options.h"
#include "player/results.h"
#include "script/script_format.h"

namespace page {
class PageHost;
}

namespace player {

// Everything that keeps the script at `path` from being played with
// `options` and its `companion`, one message per problem, "path:line: message".
QStringList scriptProblems(const QString& path, const script::Script& script,
                           const Options& options, const Companion& companion = {});

// Plays one checked script on a page: opens its address, then performs
// each step as the script maker's test button does with the same fields,
// on a fresh binding to the page's current document. A step first waits
// for its element (up to the time-out), a step that starts a navigation
// waits for the new document's load, and then the step's pause follows.
// A step whose code finds nothing tries the codes that the companion
// recorded for its line, in order, in each round of the same wait.
// A fill line fills in what fillValue gives for it with the options and
// the companion, so a caller with values per line passes them as the
// companion's values.
class ScriptPlayer {
public:
    // Told as a step begins, before it touches the page: the step, its
    // number among the script's steps (from 1) and how many there are.
    // Steps that are not played (after a failure) are not told.
    using StepStarted = std::function<void(const script::Step& step, int number, int count)>;

    ScriptPlayer(const Options& options, Console& console) : options_(options), console_(console) {}

    ScriptResult play(page::PageHost& session, const QString& path, const script::Script& script,
                      const Companion& companion = {});

    // The page is at an endpoint, connected `connected` ago: a connection
    // that ends is then the endpoint ending the session, told with after how
    // long.
    void setEndpointSession(const QElapsedTimer* connected) { connected_ = connected; }
    void setStepStarted(StepStarted stepStarted) { stepStarted_ = std::move(stepStarted); }

private:
    StepResult playStep(page::PageHost& session, const script::Step& step,
                        const Companion& companion, int number, int count);
    void pause(page::PageHost& session, const script::Step& step, int number, int count);
    QString saveScreenshot(page::PageHost& session, const QString& path, const StepResult& step);
    int timeoutMs() const;
    int loadTimeoutMs() const;
    QString goneReason() const;

    const Options& options_;
    Console& console_;
    const QElapsedTimer* connected_ = nullptr;
    StepStarted stepStarted_;
};

// One line of output for a played step.
QString stepLine(const StepResult& step, int count);
// The closing line of a script.
QString summaryLine(const ScriptResult& result);

}  // namespace player
