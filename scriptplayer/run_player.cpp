/*
 * Turns the command line into a run. It parses the arguments and answers --help and --version,
 * then reads every script and its companion. Every problem in every script is collected before
 * anything plays. With --durations it reorders the scripts, then hands them to one player taking
 * turns in one browser or to several players at once. Any problem found returns the usage-error
 * status before a browser is started.
 */
#include "scriptplayer/run_player.h"

#include <cstdio>

#include "player/companion.h"
#include "player/exit_status.h"
#include "player/script_player.h"
#include "scriptplayer/durations.h"
#include "scriptplayer/options.h"
#include "scriptplayer/play_at_once.h"
#include "scriptplayer/play_in_turn.h"
#include "scriptplayer/print_error.h"

namespace scriptplayer {

namespace {

using player::Companion;
using player::kAllDone;
using player::kUsageError;

// Several players run when more than one job can split more than one script, or when several
// endpoints are given; otherwise one player plays them all in turn. For example, --jobs 4 with one
// script and one endpoint plays in turn.
int play(const Options& options, const std::vector<script::Script>& scripts,
         const std::vector<Companion>& companions) {
    // Several endpoints share the scripts out even one at a time.
    if ((options.jobs > 1 && scripts.size() > 1) || options.endpoints.size() > 1)
        return playAtOnce(options);
    return playInTurn(options, scripts, companions);
}

}  // namespace

int runPlayer(const QStringList& arguments) {
    const auto parsed = parseCommandLine(arguments);
    if (!parsed.ok()) {
        printError(parsed.status().message());
        std::fputs("Try 'scriptplayer --help' for more information.\n", stderr);
        return kUsageError;
    }
    const CommandLine& line = parsed.value();
    if (line.help) {
        std::fputs(helpText().toUtf8().constData(), stdout);
        return kAllDone;
    }
    if (line.version) {
        std::fputs(versionText().toUtf8().constData(), stdout);
        return kAllDone;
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
        auto companion = options.strict ? automation::Result<Companion>(Companion())
                                        : player::readCompanion(path, scripts.back());
        if (!companion.ok()) printError(companion.status().message());
        // A companion that failed to read still gets an empty slot, so companions stays
        // index-aligned with scripts and options.scripts, which the players index together.
        companions.push_back(std::move(companion).valueOr({}));
        problems << player::scriptProblems(path, scripts.back(), options.play, companions.back());
    }
    // A --value that no fill line takes would be lost without a word.
    for (const auto& [lineNumber, text] : options.play.values) {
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
        printError(QStringLiteral("nothing played: %1 problem%2")
                       .arg(problems.size())
                       .arg(problems.size() == 1 ? "" : "s"));
        return kUsageError;
    }
    // Durations are read only after every script has passed its checks, so a bad durations file
    // alone still stops the run with the usage status.
    if (!options.durations.isEmpty()) {
        const auto seconds = readDurations(options.durations);
        if (!seconds.ok()) {
            printError(QStringLiteral("--durations: %1").arg(seconds.status().message()));
            return kUsageError;
        }
        // longestFirst yields indexes into the original order, and all three lists are rebuilt
        // through them so they stay aligned.
        Options ordered = options;
        std::vector<script::Script> orderedScripts;
        std::vector<Companion> orderedCompanions;
        ordered.scripts.clear();
        for (const std::size_t index : longestFirst(options.scripts, seconds.value())) {
            ordered.scripts << options.scripts[qsizetype(index)];
            orderedScripts.push_back(scripts[index]);
            orderedCompanions.push_back(companions[index]);
        }
        return play(ordered, orderedScripts, orderedCompanions);
    }
    return play(options, scripts, companions);
}

}  // namespace scriptplayer
