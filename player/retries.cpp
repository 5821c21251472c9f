/*
 * Decides which finished scripts are played again and words the console lines for a replay and for
 * a script that passed only after one.
 */
#include "player/retries.h"

#include "player/options.h"

namespace player {

// Only kStepFailed qualifies, and a page that fails to load also ends with it while the browser is
// still connected.
bool worthReplaying(const ScriptResult& result) { return result.exitStatus == kStepFailed; }

QString replayLine(const ScriptResult& failed, int nextAttempt, int tries) {
    return QStringLiteral("%1: failed; playing it again on a fresh page (attempt %2 of %3)")
        .arg(failed.path)
        .arg(nextAttempt)
        .arg(tries);
}

QString flakyLine(const ScriptResult& result) {
    return QStringLiteral("%1: flaky: passed on attempt %2 after failing")
        .arg(result.path)
        .arg(result.attempts);
}

}  // namespace player
