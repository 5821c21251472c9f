#pragma once

#include <QString>

namespace player {

// Says `text` on standard error as the player's own message.
void printError(const QString& text);

// The exit status that tells more of `a` and `b`: a browser that is gone
// outranks a failed step; both outrank success.
int worse(int a, int b);

}  // namespace player
