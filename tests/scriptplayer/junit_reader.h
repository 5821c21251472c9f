#pragma once

// Reads a JUnit XML report back with QXmlStreamReader, as a CI system would.
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QString>
#include <QXmlStreamReader>
#include <vector>

namespace test_support {

struct JUnitCase {
    QString name;
    bool failed = false;
    QString failureMessage;
    QString failureText;
    bool skipped = false;
    QString systemOut;
};

struct JUnitSuite {
    QString name;
    int tests = -1;
    int failures = -1;
    int skipped = -1;
    double time = -1;
    QDateTime timestamp;
    QMap<QString, QString> properties;
    std::vector<JUnitCase> cases;
};

struct JUnitReport {
    bool wellFormed = false;
    std::vector<JUnitSuite> suites;
};

inline JUnitReport readJUnit(const QString& path) {
    JUnitReport report;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return report;
    QXmlStreamReader xml(&file);
    // The root must be testsuites: a file whose root is a bare testsuite gives an empty report
    // with wellFormed false.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("testsuites")) return report;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("testsuite")) return report;
        JUnitSuite suite;
        suite.name = xml.attributes().value("name").toString();
        suite.tests = xml.attributes().value("tests").toInt();
        suite.failures = xml.attributes().value("failures").toInt();
        suite.skipped = xml.attributes().value("skipped").toInt();
        suite.time = xml.attributes().value("time").toDouble();
        // Only the ISODateWithMs form parses, so a missing or differently written timestamp leaves
        // an invalid QDateTime.
        suite.timestamp = QDateTime::fromString(xml.attributes().value("timestamp").toString(),
                                                Qt::ISODateWithMs);
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("properties")) {
                while (xml.readNextStartElement()) {
                    // QMap::insert replaces the value, so with duplicate property names the last
                    // one wins.
                    suite.properties.insert(xml.attributes().value("name").toString(),
                                            xml.attributes().value("value").toString());
                    // Consumes the property's end tag, so the next readNextStartElement sees the
                    // following sibling and not a child.
                    xml.skipCurrentElement();
                }
                // Skips the testcase checks below, so properties may appear among the testcases
                // without ending the parse.
                continue;
            }
            if (xml.name() != QLatin1String("testcase")) return report;
            JUnitCase testCase;
            testCase.name = xml.attributes().value("name").toString();
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("failure")) {
                    testCase.failed = true;
                    testCase.failureMessage = xml.attributes().value("message").toString();
                    // readElementText also consumes the end tag. With several failure children,
                    // the last message and text win.
                    testCase.failureText = xml.readElementText();
                } else if (xml.name() == QLatin1String("system-out")) {
                    testCase.systemOut = xml.readElementText();
                } else {
                    // Any other child is skipped whole. The flag, once set by a skipped child,
                    // stays set whatever follows.
                    testCase.skipped = testCase.skipped || xml.name() == QLatin1String("skipped");
                    xml.skipCurrentElement();
                }
            }
            suite.cases.push_back(testCase);
        }
        report.suites.push_back(suite);
    }
    // hasError also covers a document that ends before its elements close, so a truncated report
    // reads as not well formed.
    report.wellFormed = !xml.hasError();
    return report;
}

}  // namespace test_support
