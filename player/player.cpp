/*
 * Entry point of the command-line player: it parses the arguments, answers help and version
 * requests, reads and checks every script and its companion, reorders them by recorded durations
 * when asked, then hands them to the sequential or the parallel player. Problems from all scripts
 * are gathered before the run is refused with kUsageError, so nothing plays unless every script
 * passes. options.scripts, scripts and companions are parallel lists indexed alike, because the
 * players pair a path, its script and its companion by index.
 */
#include "player/player.h"

#include <cstdio>

#include "player/companion.h"
#include "player/durations.h"
#include "player/options.h"
#include "player/play_at_once.h"
#include "player/play_in_turn.h"
#include "player/results.h"
#include "player/run_status.h"
#include "player/script_player.h"

namespace player {

namespace {

// The parallel player gets only the options, not the scripts and companions read here; one script
// with several endpoints still goes there so the endpoints can share it out.
int play(const Options& options, const std::vector<script::Script>& scripts,
         const std::vector<Companion>& companions) {
    // Several endpoints share the scripts out even one at a time.
    if ((options.jobs > 1 && scripts.size() > 1) || options.endpoints.size() > 1)
        return playAtOnce(options);
    return playInTurn(options, scripts, companions);
}

}  // namespace

int runPlayer(const QStringList& arguments) {
    const CommandLine line = parseCommandLine(arguments);
    // Help is checked before version and before any parse error, so a set help flag wins over
    // both.
    if (line.help) {
        std::fputs(helpText().toUtf8().constData(), stdout);
        return kAllDone;
    }
    if (line.version) {
        std::fputs(versionText().toUtf8().constData(), stdout);
        return kAllDone;
    }
    if (!line.error.isEmpty()) {
        printError(line.error);
        std::fputs("Try 'scriptplayer --help' for more information.\n", stderr);
        return kUsageError;
    }
    const Options& options = line.options;

    // Every script is read and checked before anything is played, and every
    // problem of every script is told at once.
    // A companion that cannot be used is told, and its script plays as its
    // lines say; --strict leaves every companion unread.
    std::vector<script::Script> scripts;
    std::vector<Companion> companions;
    QStringList problems;
    for (const QString& path : options.scripts) {
        scripts.push_back(script::readScriptFile(path));
        // A default CompanionRead is still pushed under --strict, so companions stays as long as
        // scripts and indexes keep matching.
        CompanionRead companion;
        if (!options.strict) companion = readCompanion(path, scripts.back());
        if (!companion.problem.isEmpty()) printError(companion.problem);
        companions.push_back(std::move(companion.companion));
        problems << scriptProblems(path, scripts.back(), options, companions.back());
    }
    // A --value that no fill line takes would be lost without a word.
    for (const auto& [lineNumber, text] : options.values) {
        bool taken = false;
        for (const script::Script& script : scripts)
            for (const script::Step& step : script.steps)
                taken = taken ||
                        (step.lineNumber == lineNumber && (step.kind == script::Kind::FillText ||
                                                           step.kind == script::Kind::FillTitle));
        if (!taken)
            problems << QStringLiteral(
                            "--value %1=…: line %1 is no 填表文本 or 填表标题 line of "
                            "the scripts given")
                            .arg(lineNumber);
    }
    if (!problems.isEmpty()) {
        for (const QString& problem : problems)
            std::fputs((problem + "\n").toUtf8().constData(), stderr);
        // Three problems give "nothing played: 3 problems", and one gives "1 problem".
        printError(QStringLiteral("nothing played: %1 problem%2")
                       .arg(problems.size())
                       .arg(problems.size() == 1 ? "" : "s"));
        return kUsageError;
    }
    if (!options.durations.isEmpty()) {
        QHash<QString, double> seconds;
        QString error;
        if (!readDurations(options.durations, seconds, error)) {
            printError(QStringLiteral("--durations: %1").arg(error));
            return kUsageError;
        }
        // The copy's path list and the two new vectors are filled from the same index in each
        // turn, so they stay aligned in the longest-first order.
        Options ordered = options;
        std::vector<script::Script> orderedScripts;
        std::vector<Companion> orderedCompanions;
        ordered.scripts.clear();
        for (const std::size_t index : longestFirst(options.scripts, seconds)) {
            ordered.scripts << options.scripts[qsizetype(index)];
            orderedScripts.push_back(scripts[index]);
            orderedCompanions.push_back(companions[index]);
        }
        return play(ordered, orderedScripts, orderedCompanions);
    }
    return play(options, scripts, companions);
}

}  // namespace player
