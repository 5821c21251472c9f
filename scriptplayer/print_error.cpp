/*
 * Writes a player message to standard error with a fixed prefix and flushes it at once.
 */
#include "scriptplayer/print_error.h"

#include <cstdio>

namespace scriptplayer {

void printError(const QString& text) {
    std::fputs(("scriptplayer: " + text + "\n").toUtf8().constData(), stderr);
    std::fflush(stderr);
}

}  // namespace scriptplayer
