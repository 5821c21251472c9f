#pragma once

#include <QHash>
#include <QString>
#include <vector>

#include "automation/status.h"

namespace scriptplayer {

// The run time of each script (by its path, as the report names its test
// suite) in an earlier JUnit report of the player; why not when the report
// cannot be read.
automation::Result<QHash<QString, double>> readDurations(const QString& report);

// The order in which to start the scripts `paths`: the longest in
// `seconds` first, so that a long script does not start last and hold up
// the end of the run; scripts the report does not know come before them
// (they may be long too), and equal ones keep their order.
std::vector<std::size_t> longestFirst(const QStringList& paths,
                                      const QHash<QString, double>& seconds);

}  // namespace scriptplayer
