/*
 * Decides whether a script's result earns another try, and builds the console lines that announce
 * a replay or a pass after a failure.
 */
#include "scriptplayer/retries.h"

#include "player/exit_status.h"

namespace scriptplayer {

// Only a failed step counts; every other exit status ends the tries.
bool worthReplaying(const player::ScriptResult& result) {
    return result.exitStatus == player::kStepFailed;
}

QString replayLine(const player::ScriptResult& failed, int nextAttempt, int tries) {
    return QStringLiteral("%1: failed; playing it again on a fresh page (attempt %2 of %3)")
        .arg(failed.path)
        .arg(nextAttempt)
        .arg(tries);
}

QString flakyLine(const player::ScriptResult& result) {
    return QStringLiteral("%1: flaky: passed on attempt %2 after failing")
        .arg(result.path)
        .arg(result.attempts);
}

}  // namespace scriptplayer
