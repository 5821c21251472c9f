#pragma once

// How many scripts of a report played at one endpoint at the same moment,
// from their suites' start timestamps and run times.
#include <QMap>
#include <QString>
#include <algorithm>
#include <utility>
#include <vector>

#include "tests/scriptplayer/junit_reader.h"

namespace test_support {

// The most suites of `report` whose runs overlapped, per `endpoint` property.
inline QMap<QString, int> mostAtOncePerEndpoint(const JUnitReport& report) {
    QMap<QString, std::vector<std::pair<qint64, int>>> edges;  // (ms, +1 start / -1 end)
    for (const JUnitSuite& suite : report.suites) {
        const qint64 start = suite.timestamp.toMSecsSinceEpoch();
        auto& list = edges[suite.properties.value("endpoint")];
        list.push_back({start, +1});
        list.push_back({start + qint64(suite.time * 1000), -1});
    }
    QMap<QString, int> most;
    for (auto it = edges.begin(); it != edges.end(); ++it) {
        // An end and a start at the same millisecond do not overlap.
        std::sort(it->begin(), it->end());
        int now = 0;
        int peak = 0;
        for (const auto& edge : *it) peak = std::max(peak, now += edge.second);
        most[it.key()] = peak;
    }
    return most;
}

}  // namespace test_support
