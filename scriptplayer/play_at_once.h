#pragma once

#include "scriptplayer/options.h"

namespace scriptplayer {

// Plays the scripts of `options` several at once, by child players, on
// launched browsers or over the endpoints given; merges their reports and
// returns the exit status.
int playAtOnce(const Options& options);

}  // namespace scriptplayer
