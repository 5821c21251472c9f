#pragma once

#include <QString>

#include "player/results.h"

namespace scriptplayer {

// Whether a script that ended so is worth playing again from its start: a
// failed step or a page that did not load may pass on a fresh page; a
// browser that went away or an interrupted run does not come back so.
bool worthReplaying(const player::ScriptResult& result);

// The tries of one script: the first, and up to `retries` more while the
// last one failed in a way that a fresh page may mend.
class Tries {
public:
    explicit Tries(int retries) : left_(retries) {}
    // After a try that ended so: whether to play the script again.
    bool again(const player::ScriptResult& result) {
        if (left_ == 0 || !worthReplaying(result)) return false;
        --left_;
        return true;
    }

private:
    int left_;
};

// "s.ini: failed; playing it again on a fresh page (attempt 2 of 3)".
QString replayLine(const player::ScriptResult& failed, int nextAttempt, int tries);

// "s.ini: flaky: passed on attempt 2 after failing".
QString flakyLine(const player::ScriptResult& result);

}  // namespace scriptplayer
