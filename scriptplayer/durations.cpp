/*
 * Reads the run times of an earlier JUnit report and orders scripts by them. readDurations maps
 * each suite name to its seconds. longestFirst turns that map into an order of indexes into the
 * script list, which the caller starts in turn.
 */
#include "scriptplayer/durations.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>
#include <limits>
#include <numeric>

namespace scriptplayer {

// A name seen in two suites keeps the larger time: 4.2 then 6.0 gives 6.0. A suite whose time does
// not parse, or that has no name, is skipped. Malformed XML is a BadArgument even when some suites
// were read before it.
automation::Result<QHash<QString, double>> readDurations(const QString& report) {
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return automation::Status(
            automation::Failure::FileError,
            QStringLiteral("cannot read %1: %2").arg(report, file.errorString()));
    QHash<QString, double> seconds;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("testsuite")) continue;
        bool ok = false;
        const double time = xml.attributes().value("time").toDouble(&ok);
        const QString name = xml.attributes().value("name").toString();
        if (ok && !name.isEmpty()) seconds[name] = std::max(seconds.value(name), time);
    }
    if (xml.hasError())
        return automation::Status(
            automation::Failure::BadArgument,
            QStringLiteral("%1 is no JUnit report: %2").arg(report, xml.errorString()));
    return seconds;
}

std::vector<std::size_t> longestFirst(const QStringList& paths,
                                      const QHash<QString, double>& seconds) {
    std::vector<std::size_t> order(std::size_t(paths.size()));
    std::iota(order.begin(), order.end(), 0);
    // A path without a time counts as infinitely long, so the descending sort puts it before every
    // known one.
    const auto known = [&](std::size_t index) {
        return seconds.value(paths[qsizetype(index)], std::numeric_limits<double>::infinity());
    };
    // The stable sort keeps the given order among equal times and among unknown paths: {a: 2, b:
    // unknown, c: 5} gives b, c, a.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return known(a) > known(b); });
    return order;
}

}  // namespace scriptplayer
