#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "player/results.h"

namespace scriptplayer {

// What a run played where: per endpoint (masked) or the local browser, the
// scripts and how they ended, their waits for a browser and their run times
// added up.
struct EndpointTotal {
    QString endpoint;
    int scripts = 0;
    int passed = 0;  // flaky ones included
    int flaky = 0;
    double waitSeconds = 0;
    double runSeconds = 0;
};

// One script's suite in a report, as its properties tell it.
struct ReportedScript {
    QString name;  // the script's path, as given
    QString endpoint;
    double waitSeconds = 0;
    double runSeconds = 0;
    int connectAttempts = 0;
    bool passed = false;
    bool flaky = false;
};

// The suites of a JUnit report that the player wrote; none when it cannot
// be read.
std::vector<ReportedScript> readReportedScripts(const QString& report);

// The totals of the results of a run in one process.
std::vector<EndpointTotal> endpointTotals(const std::vector<player::ScriptResult>& results);
// The totals of the reports of a --jobs run's children; reports that cannot
// be read add nothing.
std::vector<EndpointTotal> endpointTotals(const QStringList& reports);

// One summary line per endpoint, in the order they were first used (none
// when every script ran on the local browser):
// "at ws://pool:3000/?token=***: 8 scripts, 7 passed (1 flaky), 1 failed,
// 52.10 s waiting for a browser, 30.20 s playing".
QStringList totalLines(const std::vector<EndpointTotal>& totals);

}  // namespace scriptplayer
