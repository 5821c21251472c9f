#pragma once

#include <QString>
#include <vector>

#include "player/results.h"
#include "script/companion_file.h"
#include "script/script_format.h"

namespace player {

// What a script player tells while it plays, in this order for one script:
// scriptStarted, then per step stepStarted, any number of stepWaiting,
// alternativeUsed and screenshotTaken where they happen, stepEnded, any
// number of pausing; then scriptEnded. A script whose page does not open has
// no steps told. The console's lines, the reports and the window's playback
// are observers; each overrides what it shows.
class PlayObserver {
public:
    virtual ~PlayObserver() = default;

    // The script at `path` begins: its address is about to load.
    virtual void scriptStarted(const QString& /*path*/, const script::Script& /*script*/) {}
    // A step begins, before it touches the page: its number among the
    // script's steps (from 1) and how many there are.
    virtual void stepStarted(const script::Step& /*step*/, int /*number*/, int /*count*/) {}
    // The step's element is not there yet: it has waited `seconds` so far.
    virtual void stepWaiting(const script::Step& /*step*/, int /*number*/, int /*count*/,
                             double /*seconds*/) {}
    // The step's own code found nothing and the recorded alternative
    // `index` (from 1) did.
    virtual void alternativeUsed(const StepResult& /*step*/, int /*index*/,
                                 const script::Alternative& /*alternative*/) {}
    // A failed step's page was saved as `file`.
    virtual void screenshotTaken(const StepResult& /*step*/, const QString& /*file*/) {}
    // A step has ended (its pause not yet begun).
    virtual void stepEnded(const StepResult& /*step*/, int /*count*/) {}
    // The pause after a step goes on: `secondsLeft` of it remain. Told about
    // ten times a second.
    virtual void pausing(const script::Step& /*step*/, int /*number*/, int /*count*/,
                         double /*secondsLeft*/) {}
    // The script has ended, or was never played (its result says why).
    virtual void scriptEnded(const ScriptResult& /*result*/) {}
};

// Tells every observer added, in the order they were added. It does not own
// them.
class PlayObservers final : public PlayObserver {
public:
    PlayObservers() = default;
    PlayObservers(std::initializer_list<PlayObserver*> observers) : observers_(observers) {}
    void add(PlayObserver& observer) { observers_.push_back(&observer); }

    void scriptStarted(const QString& path, const script::Script& script) override {
        for (PlayObserver* observer : observers_) observer->scriptStarted(path, script);
    }
    void stepStarted(const script::Step& step, int number, int count) override {
        for (PlayObserver* observer : observers_) observer->stepStarted(step, number, count);
    }
    void stepWaiting(const script::Step& step, int number, int count, double seconds) override {
        for (PlayObserver* observer : observers_)
            observer->stepWaiting(step, number, count, seconds);
    }
    void alternativeUsed(const StepResult& step, int index,
                         const script::Alternative& alternative) override {
        for (PlayObserver* observer : observers_)
            observer->alternativeUsed(step, index, alternative);
    }
    void screenshotTaken(const StepResult& step, const QString& file) override {
        for (PlayObserver* observer : observers_) observer->screenshotTaken(step, file);
    }
    void stepEnded(const StepResult& step, int count) override {
        for (PlayObserver* observer : observers_) observer->stepEnded(step, count);
    }
    void pausing(const script::Step& step, int number, int count, double secondsLeft) override {
        for (PlayObserver* observer : observers_)
            observer->pausing(step, number, count, secondsLeft);
    }
    void scriptEnded(const ScriptResult& result) override {
        for (PlayObserver* observer : observers_) observer->scriptEnded(result);
    }

private:
    std::vector<PlayObserver*> observers_;
};

}  // namespace player
