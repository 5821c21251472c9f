#pragma once

#include <QString>

#include "player/results.h"

namespace player {

// Whether a script that ended so is worth playing again from its start: a
// failed step or a page that did not load may pass on a fresh page; a
// browser that went away or an interrupted run does not come back so.
bool worthReplaying(const ScriptResult& result);

// "s.ini: failed; playing it again on a fresh page (attempt 2 of 3)".
QString replayLine(const ScriptResult& failed, int nextAttempt, int tries);

// "s.ini: flaky: passed on attempt 2 after failing".
QString flakyLine(const ScriptResult& result);

}  // namespace player
