#pragma once

#include <QString>
#include <map>
#include <optional>
#include <string>

namespace player {

// How a script is played and with what: the values its fill lines take and
// the bounds of its waits. Plain data, filled in by whoever plays (the
// command line, the script maker's window).
struct PlaySettings {
    std::optional<std::string> text;    // the value of 填表文本 lines (UTF-8)
    std::optional<std::string> title;   // the value of 填表标题 lines
    std::map<int, std::string> values;  // the value of the fill line with that number
    double timeScale = 1.0;             // multiplies every pause; 0: no pauses
    double timeoutSeconds = 10.0;       // how long a step waits for its element
    bool keepGoing = false;             // go on after a failed step
    QString screenshotDir;              // a PNG of the page at each failed step; empty: none
};

}  // namespace player
