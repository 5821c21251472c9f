// The locating page operations against a launched headless Chromium, beside
// Playwright's nearest equivalents on the same browser binary, in one run.
// The page (page_operations_bench.html) is built at load with N links and
// N/5 inputs, for N = 1,000, 10,000 and 100,000:
//
//   clickLink         kind 3, not exact, on the last link
//                     vs getByText(text).first().click()
//   clickLinkAddress  kind 4, not exact, on the last link ("#l<k>")
//                     vs locator('a[href*="#l<k>"]').first().click()
//   clickButton       kind 2 on the last button-like input
//                     vs locator('input[type=submit]').nth(k).click()
//   clickButtonValue  kind 3, not exact, on the last button-like input
//                     vs locator('input[type=submit][value*="..."]').first().click()
//   setValue          by id on the last text box
//                     vs locator('#id').fill(value)
//
// plus clickLink through a model that runs no script (the walk's one round
// trip per candidate fallback) at N = 1,000 for scale.
//
// Beside each, the floor: the same search written as one loop inside the
// page, run by one evaluation (the loop over the links reading each one's
// innerText, or href, stopping at the first that holds the code, letter case
// aside, and clicking it; over the inputs reading type and value), which no
// walk through the document's interfaces can beat by much.
//
// Usage: page_operations_bench [repetitions]
// (bench/page_operations_bench.sh installs Playwright when needed, builds
// and runs it). At 100,000 elements both sides take a third of the
// repetitions (at least 3). Prints medians in milliseconds, the ratio to
// Playwright and the growth from each size to the next.
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cdp/cdp_session.h"
#include "cdp/chromium_launcher.h"
#include "page/web_page.h"
#include "tests/page/no_script_object.h"

namespace {

// This source's folder, where the page and the Playwright script are.
QString here() { return QStringLiteral(BENCH_SOURCE_DIR); }

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One warm-up call, then the median of `repetitions` timed calls.
double measure(int repetitions, const std::function<bool()>& operation, bool& ok) {
    ok = operation();
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        ok = operation() && ok;
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

QString evaluateText(cdp::CdpSession& session, const QString& expression) {
    const auto value = session.evaluate(expression);
    const auto* json = std::get_if<QJsonValue>(&value);
    return json ? json->toString() : QString();
}

// The floor loops; each gives the clicked element's id, or "".
QString linkFloor(const char* property, const std::string& code) {
    return QStringLiteral(
               "(() => { const code = %1.toLowerCase();"
               " const links = document.getElementsByTagName('a');"
               " for (let i = 0; i < links.length; ++i) {"
               "   if (links[i].%2.toLowerCase().includes(code)) {"
               "     links[i].click(); return links[i].id; } }"
               " return ''; })()")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromStdString(code)})
                                   .toJson(QJsonDocument::Compact))
                 .mid(1)
                 .chopped(1),
             QString::fromLatin1(property));
}

QString buttonFloor(const std::string& code, int position) {
    // With a code, the first button whose value holds it; else the
    // position-th button, counted from 1.
    return QStringLiteral(
               "(() => { const code = %1.toLowerCase(); let seen = 0;"
               " const inputs = document.getElementsByTagName('input');"
               " for (let i = 0; i < inputs.length; ++i) {"
               "   const type = inputs[i].type.toLowerCase();"
               "   if (type !== 'submit' && type !== 'button' && type !== 'reset' &&"
               "       type !== 'image') continue;"
               "   if (code !== '' ? inputs[i].value.toLowerCase().includes(code)"
               "                   : ++seen === %2) {"
               "     inputs[i].click(); return inputs[i].id; } }"
               " return ''; })()")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromStdString(code)})
                                   .toJson(QJsonDocument::Compact))
                 .mid(1)
                 .chopped(1))
        .arg(position);
}

// Playwright's medians keyed by "operation/links"; empty when it did not run.
std::map<QString, double> runPlaywright(int repetitions) {
    std::map<QString, double> medians;
    QProcess node;
    node.setProgram(QStringLiteral("node"));
    node.setArguments(
        {here() + QStringLiteral("/playwright/page_operations.mjs"), QString::number(repetitions)});
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start();
    if (!node.waitForFinished(600000) || node.exitCode() != 0) return medians;
    for (const QByteArray& line : node.readAllStandardOutput().trimmed().split('\n')) {
        const QJsonObject row = QJsonDocument::fromJson(line).object();
        medians[row.value(QStringLiteral("operation")).toString() + QLatin1Char('/') +
                QString::number(row.value(QStringLiteral("links")).toInt())] =
            row.value(QStringLiteral("medianMs")).toDouble();
    }
    return medians;
}

}  // namespace

int main(int argc, char** argv) {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication application(argc, argv);
    const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;

    cdp::ChromiumLauncher browser;
    if (const automation::Status started = browser.start(); !started.ok()) {
        std::fprintf(stderr, "chromium did not start: %s\n", qPrintable(started.toString()));
        return 1;
    }

    std::map<QString, double> ours;
    std::map<QString, double> floors;
    bool allLanded = true;
    for (const int links : {1000, 10000, 100000}) {
        const int inputs = links / 5;
        const int times = links >= 100000 ? std::max(3, repetitions / 3) : repetitions;
        const auto session = browser.newPage().valueOr(nullptr);
        QUrl url = QUrl::fromLocalFile(here() + QStringLiteral("/page_operations_bench.html"));
        url.setQuery(QStringLiteral("links=%1&inputs=%2").arg(links).arg(inputs));
        if (!session) {
            std::fprintf(stderr, "no page\n");
            return 1;
        }
        if (!session->navigate(url.toString(), 120000)) {
            std::fprintf(stderr, "the bench page with %d links did not load\n", links);
            return 1;
        }
        const automation::AutomationObject document = session->document(120000);
        page::WebPage page;
        page.attach(&document);

        const std::string lastLink = "Link #" + std::to_string(links - 1) + ";";
        const std::string lastAddress = "#l" + std::to_string(links - 1);
        const std::string lastButton = std::to_string(inputs / 2);
        const std::string lastValue = "Send #" + std::to_string(inputs - 1) + ";";
        const std::string lastTextBox = "t" + std::to_string(inputs - 2);
        const QString key = QLatin1Char('/') + QString::number(links);
        const QString linkId = QStringLiteral("a%1").arg(links - 1);
        const QString buttonId = QStringLiteral("s%1").arg(inputs - 1);
        bool ok = true;

        // Ours, then the floor, each checked to have clicked `id`.
        const auto row = [&](const char* name, const std::function<bool()>& operation,
                             const QString& floor, const QString& id) {
            ours[QLatin1String(name) + key] = measure(times, operation, ok);
            allLanded = allLanded && ok &&
                        evaluateText(*session, QStringLiteral("window.lastClicked")) == id;
            floors[QLatin1String(name) + key] = measure(
                times, [&] { return evaluateText(*session, floor) == id; }, ok);
            allLanded = allLanded && ok;
        };
        row(
            "clickLink", [&] { return page.clickLink(lastLink, 3); },
            linkFloor("innerText", lastLink), linkId);
        row(
            "clickLinkAddress", [&] { return page.clickLink(lastAddress, 4); },
            linkFloor("href", lastAddress), linkId);
        row(
            "clickButton", [&] { return page.clickButton(lastButton, 2); },
            buttonFloor("", inputs / 2), buttonId);
        row(
            "clickButtonValue", [&] { return page.clickButton(lastValue, 3); },
            buttonFloor(lastValue, 0), buttonId);
        ours[QStringLiteral("setValue") + key] = measure(
            times, [&] { return page.setValue(lastTextBox, 0, "filled"); }, ok);
        allLanded = allLanded && ok && page.getValue(lastTextBox, 0) == "filled";

        if (links == 1000) {
            page::WebPage plain;
            const automation::AutomationObject wrapped =
                test_support::NoScriptObject::wrap(page.document);
            plain.attach(&wrapped);
            ours[QStringLiteral("clickLinkOneByOne") + key] = measure(
                3, [&] { return plain.clickLink(lastLink, 3); }, ok);
            allLanded = allLanded && ok;
        }
        session->closePage();
    }

    const std::map<QString, double> playwright = runPlaywright(repetitions);
    std::printf("%-29s %10s %16s %9s %11s %11s\n", "operation/links", "ours (ms)",
                "playwright (ms)", "ours/pw", "floor (ms)", "ours/floor");
    for (const auto& [key, value] : ours) {
        std::printf("%-29s %10.3f", qPrintable(key), value);
        if (const auto other = playwright.find(key); other != playwright.end())
            std::printf(" %16.3f %9.3f", other->second, value / other->second);
        else
            std::printf(" %16s %9s", "-", "-");
        if (const auto floor = floors.find(key); floor != floors.end())
            std::printf(" %11.3f %11.2f\n", floor->second, value / floor->second);
        else
            std::printf(" %11s %11s\n", "-", "-");
    }
    for (const char* operation :
         {"clickLink", "clickLinkAddress", "clickButton", "clickButtonValue", "setValue"}) {
        const QString name = QString::fromLatin1(operation);
        const double small = ours[name + QStringLiteral("/1000")];
        const double middle = ours[name + QStringLiteral("/10000")];
        const double large = ours[name + QStringLiteral("/100000")];
        std::printf("growth %-16s 1,000 -> 10,000 x%.2f, 10,000 -> 100,000 x%.2f\n", operation,
                    small > 0 ? middle / small : 0.0, middle > 0 ? large / middle : 0.0);
    }
    if (playwright.empty()) std::printf("(Playwright did not run)\n");
    if (!allLanded) {
        std::printf("a click or a value did not land where it should\n");
        return 1;
    }
    return 0;
}
