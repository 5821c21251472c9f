#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "automation/status.h"
#include "player/play_observer.h"
#include "player/results.h"

namespace player {

// Writes a JUnit XML report: one test suite per script, one test case per
// step (a script whose page did not load has one failed case for it).
automation::Status writeJUnitReport(const QString& path, const std::vector<ScriptResult>& results);

// Writes a report whose test suites are taken over from other reports
// (those of the child players of a --jobs run): in the order of `scripts`
// (suite names; a name given twice takes its suites in turn), then any
// others in the order of the parts. A part that cannot be read is left out
// and the report is written all the same: the value names the parts left
// out. A failure: the report could not be written.
automation::Result<QStringList> mergeJUnitReports(const QString& path, const QStringList& parts,
                                                  const QStringList& scripts = {});

// The JUnit report of a run as an observer: each script that ends is
// written at once with those before it, so that a player that is killed or
// crashes later still leaves the scripts it finished. A script played again
// (a retry) replaces its earlier try: scripts are told apart by their
// ScriptResult::runIndex.
class JUnitReport final : public PlayObserver {
public:
    explicit JUnitReport(QString path) : path_(std::move(path)) {}

    void scriptEnded(const ScriptResult& result) override;
    // Writes what has ended so far; the reason when the file cannot be written.
    automation::Status write() const;
    [[nodiscard]] const std::vector<ScriptResult>& results() const { return results_; }
    [[nodiscard]] const QString& path() const { return path_; }

private:
    QString path_;
    std::vector<ScriptResult> results_;
};

}  // namespace player
