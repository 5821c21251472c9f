#pragma once

#include <vector>

#include "player/companion.h"
#include "script/script_format.h"
#include "scriptplayer/options.h"

namespace scriptplayer {

// Plays the scripts one after another in one browser (launched, or at the
// one endpoint given), each on a page of its own; writes the report and
// returns the exit status.
int playInTurn(const Options& options, const std::vector<script::Script>& scripts,
               const std::vector<player::Companion>& companions);

}  // namespace scriptplayer
