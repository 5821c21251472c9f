#pragma once

#include "player/play_observer.h"
#include "scriptplayer/console.h"

namespace scriptplayer {

// What the user sees of a play on the console: the script and its address
// as it begins, one line per step as it ends, the closing summary, and on a
// terminal a live line with the step being played, its wait and its pause.
class ConsoleReport final : public player::PlayObserver {
public:
    explicit ConsoleReport(Console& console) : console_(console) {}

    void scriptStarted(const QString& path, const script::Script& script) override;
    void stepStarted(const script::Step& step, int number, int count) override;
    void stepWaiting(const script::Step& step, int number, int count, double seconds) override;
    void stepEnded(const player::StepResult& step, int count) override;
    void pausing(const script::Step& step, int number, int count, double secondsLeft) override;
    void scriptEnded(const player::ScriptResult& result) override;

private:
    Console& console_;
};

}  // namespace scriptplayer
