/*
 * Sums three things per endpoint: how many scripts ran, the seconds spent waiting for a browser
 * and the seconds spent playing. The sums come either from in-memory results or from the testsuite
 * properties of XML report files. totalLines then turns them into summary lines. Endpoints keep
 * the order in which they first appear.
 */
#include "player/endpoint_totals.h"

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>

namespace player {

namespace {

// A linear search finds the endpoint's total, and a new total is appended the first time an
// endpoint is seen. An empty endpoint is dropped.
void add(std::vector<EndpointTotal>& totals, const QString& endpoint, double wait, double run) {
    if (endpoint.isEmpty()) return;
    auto found = std::find_if(totals.begin(), totals.end(), [&](const EndpointTotal& total) {
        return total.endpoint == endpoint;
    });
    if (found == totals.end()) found = totals.insert(totals.end(), EndpointTotal{endpoint});
    ++found->scripts;
    found->waitSeconds += wait;
    found->runSeconds += run;
}

}  // namespace

std::vector<EndpointTotal> endpointTotals(const std::vector<ScriptResult>& results) {
    std::vector<EndpointTotal> totals;
    for (const ScriptResult& result : results)
        add(totals, result.endpoint, result.browserWaitSeconds, result.seconds);
    return totals;
}

std::vector<EndpointTotal> endpointTotals(const QStringList& reports) {
    std::vector<EndpointTotal> totals;
    for (const QString& report : reports) {
        QFile file(report);
        // A report that cannot be opened is skipped silently.
        if (!file.open(QIODevice::ReadOnly)) continue;
        QXmlStreamReader xml(&file);
        QString endpoint;
        double wait = 0;
        double run = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            // Each testsuite starts from cleared values, so one suite's properties never carry
            // into the next suite.
            if (xml.isStartElement() && xml.name() == QLatin1String("testsuite")) {
                endpoint.clear();
                wait = run = 0;
            } else if (xml.isStartElement() && xml.name() == QLatin1String("property")) {
                const QString name = xml.attributes().value("name").toString();
                const QString value = xml.attributes().value("value").toString();
                if (name == QLatin1String("endpoint")) endpoint = value;
                // Text that is not a number reads as 0 seconds.
                if (name == QLatin1String("browser-wait")) wait = value.toDouble();
                if (name == QLatin1String("run-time")) run = value.toDouble();
            } else if (xml.isEndElement() && xml.name() == QLatin1String("testsuite")) {
                // A suite counts only when its end tag is read, so a suite cut off in a truncated
                // file adds nothing.
                add(totals, endpoint, wait, run);
            }
        }
    }
    return totals;
}

QStringList totalLines(const std::vector<EndpointTotal>& totals) {
    QStringList lines;
    // A run on the local browser alone has its totals in the summary already.
    if (std::none_of(totals.begin(), totals.end(), [](const EndpointTotal& total) {
            return total.endpoint.contains(QLatin1String("://"));
        }))
        return lines;
    // Seconds are printed with two decimals, and "script" is plural for any count but 1, for
    // example "3 scripts, 0.25 s waiting for a browser".
    for (const EndpointTotal& total : totals)
        lines << QStringLiteral("at %1: %2 script%3, %4 s waiting for a browser, %5 s playing")
                     .arg(total.endpoint)
                     .arg(total.scripts)
                     .arg(total.scripts == 1 ? "" : "s")
                     .arg(QString::number(total.waitSeconds, 'f', 2),
                          QString::number(total.runSeconds, 'f', 2));
    return lines;
}

}  // namespace player
