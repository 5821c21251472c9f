#pragma once

#include <QString>

namespace scriptplayer {

// Says `text` on standard error as the player's own message.
void printError(const QString& text);

}  // namespace scriptplayer
