/*
 * Builds JUnit XML reports from script results and merges report files of separate players into
 * one. Every report goes through writeReport(), which writes the testsuites root into a QSaveFile
 * and lets a callback add the suites, so a failed write leaves any previous file in place.
 * mergeJUnitReports() first checks each part and records its top-level suites, then copies them
 * with copySuite(). JUnitReport keeps the results of ended scripts and rewrites its whole file
 * after each.
 */
#include "player/junit_report.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <functional>

namespace player {

namespace {

// Three decimals: 1.5 becomes "1.500".
QString seconds(double value) { return QString::number(value, 'f', 3); }

QString caseName(const StepResult& step) {
    return QStringLiteral("step %1, line %2: %3 %4")
        .arg(step.number)
        .arg(step.lineNumber)
        .arg(QString::fromStdString(step.kind), QString::fromStdString(step.code));
}

// For a script that opened with 4 steps, 1 Failed and 2 NotRun: tests 4, failures 1, skipped 2; an
// unopened script adds one to tests and to failures for its open case.
void writeSuite(QXmlStreamWriter& xml, const ScriptResult& result) {
    const QString suite = QFileInfo(result.path).fileName();
    const int openFailure = result.opened ? 0 : 1;
    xml.writeStartElement(QStringLiteral("testsuite"));
    // The full path is the suite name that mergeJUnitReports() matches against its `scripts`; test
    // cases carry only the file name as classname.
    xml.writeAttribute(QStringLiteral("name"), result.path);
    xml.writeAttribute(QStringLiteral("tests"),
                       QString::number(int(result.steps.size()) + openFailure));
    xml.writeAttribute(QStringLiteral("failures"),
                       QString::number(result.count(Outcome::Failed) + openFailure));
    xml.writeAttribute(QStringLiteral("errors"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("skipped"), QString::number(result.count(Outcome::NotRun)));
    xml.writeAttribute(QStringLiteral("time"), seconds(result.seconds));
    // Omitted when no start time was recorded; otherwise UTC with milliseconds.
    if (result.started.isValid())
        xml.writeAttribute(QStringLiteral("timestamp"),
                           result.started.toUTC().toString(Qt::ISODateWithMs));
    xml.writeStartElement(QStringLiteral("properties"));
    const auto property = [&](const char* name, const QString& value) {
        xml.writeStartElement(QStringLiteral("property"));
        xml.writeAttribute(QStringLiteral("name"), QString::fromLatin1(name));
        xml.writeAttribute(QStringLiteral("value"), value);
        xml.writeEndElement();
    };
    property("endpoint", result.endpoint);
    property("browser-wait", seconds(result.browserWaitSeconds));
    property("connect-attempts", QString::number(result.connectAttempts));
    property("run-time", seconds(result.seconds));
    property("attempts", QString::number(result.attempts));
    property("flaky", result.flaky ? QStringLiteral("true") : QStringLiteral("false"));
    xml.writeEndElement();
    // The page-load failure becomes a case named after the address, with no time and openError as
    // its message.
    if (!result.opened) {
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("classname"), suite);
        xml.writeAttribute(QStringLiteral("name"),
                           QStringLiteral("open %1").arg(QString::fromStdString(result.address)));
        xml.writeAttribute(QStringLiteral("time"), QStringLiteral("0"));
        xml.writeStartElement(QStringLiteral("failure"));
        xml.writeAttribute(QStringLiteral("message"), result.openError);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    for (const StepResult& step : result.steps) {
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("classname"), suite);
        xml.writeAttribute(QStringLiteral("name"), caseName(step));
        xml.writeAttribute(QStringLiteral("time"), seconds(step.seconds));
        // Failed steps get a failure element, with the screenshot path as text when there is one,
        // NotRun steps a skipped element; any other outcome leaves the case without either.
        if (step.outcome == Outcome::Failed) {
            xml.writeStartElement(QStringLiteral("failure"));
            xml.writeAttribute(QStringLiteral("message"), step.reason);
            if (!step.screenshot.isEmpty())
                xml.writeCharacters(QStringLiteral("screenshot: %1").arg(step.screenshot));
            xml.writeEndElement();
        } else if (step.outcome == Outcome::NotRun) {
            xml.writeStartElement(QStringLiteral("skipped"));
            xml.writeAttribute(QStringLiteral("message"),
                               QStringLiteral("not played after an earlier failure"));
            xml.writeEndElement();
        }
        if (!step.foundBy.isEmpty())
            xml.writeTextElement(QStringLiteral("system-out"), step.foundBy);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// Writes a report at `path` whose suites `writeSuites` writes into the
// "testsuites" element; the file replaces the old one only when complete.
automation::Status writeReport(const QString& path,
                               const std::function<void(QXmlStreamWriter&)>& writeSuites) {
    // QSaveFile writes to a temporary file; only commit() puts it at `path`.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return automation::Status(automation::Failure::FileError, file.errorString());
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("scriptplayer"));
    writeSuites(xml);
    xml.writeEndElement();
    xml.writeEndDocument();
    // A stream error short-circuits before commit(), so the target is never replaced by a partial
    // report.
    if (xml.hasError() || !file.commit())
        return automation::Status(automation::Failure::FileError, file.errorString());
    // An empty Status is the success value, as write() also returns it when there is no path.
    return {};
}

}  // namespace

automation::Status writeJUnitReport(const QString& path, const std::vector<ScriptResult>& results) {
    return writeReport(path, [&](QXmlStreamWriter& xml) {
        for (const ScriptResult& result : results) writeSuite(xml, result);
    });
}

namespace {

// A test suite of a part report: which part, which of its suites, its name.
struct PartSuite {
    // Index into `contents` of the part holding this suite.
    qsizetype part = 0;
    // Position among the part's top-level suites counting from 0, as copySuite() counts them.
    int ordinal = 0;
    QString name;
    // Set once copied, so that no suite is written twice.
    bool written = false;
};

// Copies the `ordinal`th test suite of the report `bytes` into `xml`.
void copySuite(QXmlStreamWriter& xml, const QByteArray& bytes, int ordinal) {
    // Parses `bytes` from the start on each call. For ordinal 1, the first testsuite makes seen 0
    // and is skipped whole; the second makes seen 1 and is copied, depth tracking its nesting
    // until its end element brings depth back to 0. Tokens outside it, the testsuites root among
    // them, are not written.
    QXmlStreamReader reader(bytes);
    int seen = -1;
    int depth = 0;  // inside the suite: the nesting below it
    while (!reader.atEnd()) {
        reader.readNext();
        if (depth == 0 && reader.isStartElement() && reader.name() == QLatin1String("testsuite")) {
            if (++seen != ordinal) {
                reader.skipCurrentElement();
                continue;
            }
            depth = 1;
            xml.writeCurrentToken(reader);
            continue;
        }
        if (depth == 0) continue;
        if (reader.isStartElement()) ++depth;
        if (reader.isEndElement()) --depth;
        xml.writeCurrentToken(reader);
        if (depth == 0) return;
    }
}

}  // namespace

automation::Result<QStringList> mergeJUnitReports(const QString& path, const QStringList& parts,
                                                  const QStringList& scripts) {
    QStringList unreadable;
    std::vector<QByteArray> contents;
    std::vector<PartSuite> suites;
    for (const QString& part : parts) {
        QFile input(part);
        if (!input.open(QIODevice::ReadOnly)) {
            unreadable << part;
            continue;
        }
        const QByteArray bytes = input.readAll();
        // A part that is not well-formed to its end is left out whole, so
        // that it cannot leave the merged report unbalanced.
        QXmlStreamReader check(bytes);
        std::vector<PartSuite> found;
        while (!check.atEnd()) {
            check.readNext();
            // skipCurrentElement() passes over the suite's contents, so nested suites are not
            // counted and ordinals match copySuite()'s.
            if (check.isStartElement() && check.name() == QLatin1String("testsuite")) {
                // contents.size() is the index these bytes get when pushed below.
                found.push_back(PartSuite{qsizetype(contents.size()), int(found.size()),
                                          check.attributes().value("name").toString()});
                check.skipCurrentElement();
            }
        }
        if (check.hasError()) {
            unreadable << part;
            continue;
        }
        contents.push_back(bytes);
        suites.insert(suites.end(), found.begin(), found.end());
    }
    const automation::Status written = writeReport(path, [&](QXmlStreamWriter& xml) {
        const auto write = [&](PartSuite& suite) {
            copySuite(xml, contents[std::size_t(suite.part)], suite.ordinal);
            suite.written = true;
        };
        // Each script name takes the first unwritten suite so named: scripts {a, a} with suites a
        // (part 0), b, a (part 1) give a, a, then b from the loop below.
        for (const QString& script : scripts)
            for (PartSuite& suite : suites)
                if (!suite.written && suite.name == script) {
                    write(suite);
                    break;
                }
        for (PartSuite& suite : suites)
            if (!suite.written) write(suite);
    });
    // On success the value lists the parts left out, empty when every part was merged.
    if (!written) return written;
    return unreadable;
}

void JUnitReport::scriptEnded(const ScriptResult& result) {
    // Only the last result is compared, so a retry replaces its try only when no other script
    // ended in between.
    if (!results_.empty() && results_.back().runIndex == result.runIndex)
        results_.back() = result;
    else
        results_.push_back(result);
    // The status is dropped here; calling write() again returns it.
    if (!path_.isEmpty()) static_cast<void>(write());
}

automation::Status JUnitReport::write() const {
    if (path_.isEmpty()) return {};
    return writeJUnitReport(path_, results_);
}

}  // namespace player
