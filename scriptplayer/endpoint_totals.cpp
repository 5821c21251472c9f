/*
 * Adds up per endpoint what a run played. Scripts come either from this process's results or from
 * the JUnit reports of --jobs children, read back through their testsuite properties. Each script
 * goes through add() into a list kept in order of first use, which totalLines turns into summary
 * lines.
 */
#include "scriptplayer/endpoint_totals.h"

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>

namespace scriptplayer {

namespace {

// Scripts without an endpoint are left out. A linear search on the endpoint text keeps the order
// of first use, and a new endpoint starts at zero. passed and flaky add as 0 or 1.
void add(std::vector<EndpointTotal>& totals, const ReportedScript& script) {
    if (script.endpoint.isEmpty()) return;
    auto found = std::find_if(totals.begin(), totals.end(), [&](const EndpointTotal& total) {
        return total.endpoint == script.endpoint;
    });
    if (found == totals.end()) found = totals.insert(totals.end(), EndpointTotal{script.endpoint});
    ++found->scripts;
    found->passed += script.passed;
    found->flaky += script.flaky;
    found->waitSeconds += script.waitSeconds;
    found->runSeconds += script.runSeconds;
}

}  // namespace

std::vector<ReportedScript> readReportedScripts(const QString& report) {
    std::vector<ReportedScript> scripts;
    QFile file(report);
    // An unreadable report gives no scripts. Malformed XML makes atEnd true and ends the loop,
    // keeping the suites that closed before it.
    if (!file.open(QIODevice::ReadOnly)) return scripts;
    QXmlStreamReader xml(&file);
    // Holds one suite at a time: a suite's start resets it, each property inside fills a field,
    // and the suite's end appends it.
    ReportedScript script;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("testsuite")) {
            script = ReportedScript{};
            script.name = xml.attributes().value("name").toString();
            // A script passes when it has no failures and no errors. An absent attribute reads as
            // 0, so a suite without either counts as passed.
            script.passed = xml.attributes().value("failures").toInt() == 0 &&
                            xml.attributes().value("errors").toInt() == 0;
        } else if (xml.isStartElement() && xml.name() == QLatin1String("property")) {
            const QString name = xml.attributes().value("name").toString();
            const QString value = xml.attributes().value("value").toString();
            if (name == QLatin1String("endpoint")) script.endpoint = value;
            // Values that do not parse as numbers give 0.
            if (name == QLatin1String("browser-wait")) script.waitSeconds = value.toDouble();
            if (name == QLatin1String("run-time")) script.runSeconds = value.toDouble();
            if (name == QLatin1String("connect-attempts")) script.connectAttempts = value.toInt();
            // Only the exact text "true" marks a script flaky.
            if (name == QLatin1String("flaky")) script.flaky = value == QLatin1String("true");
        } else if (xml.isEndElement() && xml.name() == QLatin1String("testsuite")) {
            scripts.push_back(script);
        }
    }
    return scripts;
}

std::vector<EndpointTotal> endpointTotals(const std::vector<player::ScriptResult>& results) {
    std::vector<EndpointTotal> totals;
    for (const player::ScriptResult& result : results)
        add(totals,
            ReportedScript{result.path, result.endpoint, result.browserWaitSeconds, result.seconds,
                           result.connectAttempts, result.exitStatus == 0, result.flaky});
    return totals;
}

std::vector<EndpointTotal> endpointTotals(const QStringList& reports) {
    std::vector<EndpointTotal> totals;
    for (const QString& report : reports)
        for (const ReportedScript& script : readReportedScripts(report)) add(totals, script);
    return totals;
}

QStringList totalLines(const std::vector<EndpointTotal>& totals) {
    QStringList lines;
    // A run on the local browser alone has its totals in the summary already.
    if (std::none_of(totals.begin(), totals.end(), [](const EndpointTotal& total) {
            return total.endpoint.contains(QLatin1String("://"));
        }))
        return lines;
    for (const EndpointTotal& total : totals)
        lines << QStringLiteral(
                     "at %1: %2 script%3, %4 passed%5, %6 failed, %7 s waiting for a browser, "
                     "%8 s playing")
                     .arg(total.endpoint)
                     .arg(total.scripts)
                     .arg(total.scripts == 1 ? "" : "s")
                     .arg(total.passed)
                     .arg(total.flaky ? QStringLiteral(" (%1 flaky)").arg(total.flaky) : QString())
                     .arg(total.scripts - total.passed)
                     .arg(QString::number(total.waitSeconds, 'f', 2),
                          QString::number(total.runSeconds, 'f', 2));
    return lines;
}

}  // namespace scriptplayer
