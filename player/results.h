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

    [[nodiscard]] int count(Outcome outcome) const {
        int n = 0;
        for (const StepResult& step : steps) n += step.outcome == outcome;
        return n;
    }
};

// Writes a JUnit XML report: one test suite per script, one test case per
// step (a script whose page did not load has one failed case for it).
bool writeJUnitReport(const QString& path, const std::vector<ScriptResult>& results,
                      QString* error = nullptr);

// Writes a report whose test suites are taken over from other reports
// (those of the child players of a --jobs run): in the order of `scripts`
// (suite names; a name given twice takes its suites in turn), then any
// others in the order of the parts. A report that cannot be read is left
// out; `error` says which.
bool mergeJUnitReports(const QString& path, const QStringList& parts, QString* error = nullptr,
                       const QStringList& scripts = {});

}  // namespace player
