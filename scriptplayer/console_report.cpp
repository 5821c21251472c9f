/*
 * Turns the player's observer calls into console output. The script's start, each step's end and
 * the summary become lasting lines through Console::line. Step starts, waits and pauses only
 * rewrite the live progress line, which Console leaves out when not on a terminal. Each line()
 * clears the progress first, so a step's end line takes the place of its progress text.
 */
#include "scriptplayer/console_report.h"

#include "player/script_player.h"

namespace scriptplayer {

void ConsoleReport::scriptStarted(const QString& path, const script::Script& script) {
    const QString address = QString::fromStdString(script.address);
    console_.line(QStringLiteral("%1: %2").arg(path, address));
    console_.progress(QStringLiteral("opening %1").arg(address));
}

void ConsoleReport::stepStarted(const script::Step& step, int number, int count) {
    console_.progress(player::stepTitle(step, number, count));
}

void ConsoleReport::stepWaiting(const script::Step& step, int number, int count, double seconds) {
    console_.progress(
        QStringLiteral("%1  waiting %2")
            .arg(player::stepTitle(step, number, count), player::secondsText(seconds)));
}

void ConsoleReport::stepEnded(const player::StepResult& step, int count) {
    console_.line(player::stepLine(step, count));
}

void ConsoleReport::pausing(const script::Step& step, int number, int count, double secondsLeft) {
    console_.progress(QStringLiteral("%1/%2  line %3  pause %4")
                          .arg(number)
                          .arg(count)
                          .arg(step.lineNumber)
                          .arg(player::secondsText(secondsLeft)));
}

void ConsoleReport::scriptEnded(const player::ScriptResult& result) {
    console_.line(player::summaryLine(result));
}

}  // namespace scriptplayer
