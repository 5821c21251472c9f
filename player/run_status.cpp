/*
 * Prints the player's own prefixed errors and ranks exit statuses so a run keeps the most telling
 * one.
 */
#include "player/run_status.h"

#include <cstdio>

#include "player/options.h"

namespace player {

void printError(const QString& text) {
    std::fputs(("scriptplayer: " + text + "\n").toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// Statuses above kBrowserError rank highest, then kBrowserError, then kUsageError; any other
// status ranks as its own value, and on a tie `a` is kept.
int worse(int a, int b) {
    const auto rank = [](int status) {
        return status > kBrowserError    ? 4
               : status == kBrowserError ? 3
               : status == kUsageError   ? 2
                                         : status;
    };
    return rank(a) >= rank(b) ? a : b;
}

}  // namespace player
