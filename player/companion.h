#pragma once

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "automation/status.h"
#include "player/play_settings.h"
#include "script/companion_file.h"
#include "script/script_format.h"

namespace player {

// What a script's companion file adds to its lines: for each line that
// still stands as it was recorded, the value typed there and the codes that
// found its element then, best first.
struct LineExtras {
    std::optional<std::string> value;
    std::vector<script::Alternative> alternatives;
};

struct Companion {
    std::map<int, LineExtras> lines;  // by line number in the script file

    [[nodiscard]] const LineExtras* find(int lineNumber) const {
        const auto found = lines.find(lineNumber);
        return found == lines.end() ? nullptr : &found->second;
    }
};

// The companion beside the script at `path`, its entries matched against
// the script's lines: an entry whose kind, code or code kind differ from
// its line's (the line was edited since) is left out. No companion file
// gives an empty one; a failure says why one that is there cannot be used
// (the script then plays as its lines say).
automation::Result<Companion> readCompanion(const QString& path, const script::Script& script);

// The text that a fill line fills in: the value given for its line, else
// the text or title given for its kind, else the value recorded in the
// companion. Nothing: no source.
std::optional<std::string> fillValue(const script::Step& step, const PlaySettings& settings,
                                     const Companion& companion);

}  // namespace player
