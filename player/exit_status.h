#pragma once

namespace player {

// How a play ended, as the player's exit status tells it.
enum ExitStatus : int {
    kAllDone = 0,       // every step did its work
    kStepFailed = 1,    // a step failed
    kUsageError = 2,    // a script or what it is played with cannot be used
    kBrowserError = 3,  // the browser could not be started or reached, or went away
};

// The status of a play that a signal ended: 128 + its number, as a shell
// reports a program that the signal killed.
inline int interruptedStatus(int signal) { return 128 + signal; }

// The status that tells more of `a` and `b`: an interrupted play outranks a
// browser that is gone, which outranks a refused script, which outranks a
// failed step; all outrank success.
int worse(int a, int b);

}  // namespace player
