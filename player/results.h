#pragma once

#include <QDateTime>
#include <QString>
#include <string>
#include <vector>

namespace player {

enum class Outcome { Ok, Failed, NotRun };

struct StepResult {
    int number = 0;      // 1-based among the script's steps
    int lineNumber = 0;  // in the file
    std::string kind;
    std::string code;
    Outcome outcome = Outcome::NotRun;
    double seconds = 0;  // the step's own time, its pause not counted
    QString reason;      // why it failed
    QString screenshot;  // the PNG saved for a failure, if any
    // Which of the line's recorded alternatives found the element when its
    // own code did not, as "found by alternative 2: username (code kind 1)".
    QString foundBy;
};

struct ScriptResult {
    QString path;
    std::string address;
    bool opened = false;  // the address loaded
    QString openError;    // why it did not
    std::vector<StepResult> steps;
    int exitStatus = 0;
    double seconds = 0;  // the run, from its page's opening to its last step
    QDateTime started;   // when the script began to play

    // Where it ran: the endpoint's address (masked), or "local browser".
    QString endpoint;
    double browserWaitSeconds = 0;  // waiting for a browser, an endpoint's queue included
    int connectAttempts = 0;        // connections tried for it (0: none of its own)
    int attempts = 1;               // times the script was played
    bool flaky = false;             // failed, then passed when played again
    // Which script of its run this is (from 0): the same script played
    // again has the same index.
    int runIndex = 0;

    [[nodiscard]] int count(Outcome outcome) const {
        int n = 0;
        for (const StepResult& step : steps) n += step.outcome == outcome;
        return n;
    }
};

}  // namespace player
