// What record mode costs, in the real window with real X input (xdotool):
//
// (a) inside the page: how long the page's handling of a click and of a key
//     takes with the recorder's listener in the document and without it.
//     The page times each event itself, from a capture listener on the
//     window (the first to run) to a bubbling listener on the window (the
//     last), so the figure holds every listener on the way, the recorder's
//     in the application's world among them. A click is its mousedown and
//     its click on a button; a key is Enter in a text field whose value
//     changed (the key that makes the recorder note the field). Each round
//     loads the page afresh and acts first without recording, then with
//     it. The listener reads the element's text, which lays the page out
//     if the click or the focus change left it dirty; the page would lay
//     itself out before its next frame anyway. So each mode is taken twice:
//     as the page is, and "laid out", with the page reading its own layout
//     at the end of each handling, so that a layout brought forward is
//     paid in both and the difference is the listener's own work.
// (b) from the action in the page (its click or keydown event) until the
//     recorded line is in the script box (Recorder::lineRecorded), both
//     read from the system clock.
//
// The page has 1,000 paragraphs before its controls, and the button has no
// id or name, so the listener's element path has siblings to count.
//
// Usage (under X, e.g. Xvfb with openbox, see README.md):
//   record_bench [actions]      default 100 clicks and 100 keys per mode
// Prints median and 95th percentile in milliseconds.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/recorder/recorder.h"
#include "app/start/operation_tools.h"
#include "app/window/form_controls.h"
#include "app/window/main_window.h"
#include "tests/support/event_wait.h"
#include "tests/support/page_script.h"
#include "tests/support/x_input.h"
#include "widget_windows/widget_window_system.h"

namespace {

constexpr int kRounds = 5;
constexpr int kParagraphs = 1000;

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1))];
}

// The page times its own events (see above) and counts the timed ones in
// its title, so that the benchmark waits for a title and asks the page
// nothing while it acts.
QString benchPage() {
    QString html = QStringLiteral(
        "<!doctype html><meta charset=utf-8><title>n0</title><body>"
        "<script>(() => {"
        " const own = {click: [], key: [], stamps: [], layout: false}; window.benchSamples = own;"
        " let start = 0, down = 0, n = 0;"
        " const begin = () => { start = performance.now(); };"
        " for (const type of ['mousedown', 'click', 'keydown'])"
        "   window.addEventListener(type, begin, true);"
        " const timed = (list, ms) => { list.push(ms);"
        "   own.stamps.push(performance.timeOrigin + start); document.title = 'n' + ++n; };"
        " window.addEventListener('mousedown', () => {"
        "   if (own.layout) void document.body.offsetHeight; down = performance.now() - start; });"
        " window.addEventListener('click', (e) => {"
        "   if (own.layout) void document.body.offsetHeight;"
        "   const end = performance.now(); if (e.target.dataset.go) timed(own.click, down + end - "
        "start); });"
        " window.addEventListener('keydown', (e) => {"
        "   if (own.layout) void document.body.offsetHeight;"
        "   const end = performance.now(); if (e.key === 'Enter') timed(own.key, end - start); });"
        "})();</script>");
    for (int i = 0; i < kParagraphs; ++i)
        html += QStringLiteral("<p>段落 %1 <a href=#p%1>链接</a></p>").arg(i);
    html += QStringLiteral(
        "<div style='position: fixed; left: 20px; top: 20px; background: white; padding: 10px'>"
        "<button type=button data-go=1 style='width: 120px; height: 40px'"
        " onclick='this.dataset.clicks = Number(this.dataset.clicks || 0) + 1'>Go</button> "
        "<input name=word autocomplete=off style='width: 160px; height: 30px'></div></body>");
    return html;
}

QVariant evaluate(QWebEngineView& view, const QString& expression) {
    return test_support::evaluateInPage(view, expression, 10000);
}

QPoint centreOf(QWebEngineView& view, const char* selector) {
    const QJsonArray box =
        QJsonDocument::fromJson(evaluate(view, QStringLiteral("(() => { const r = "
                                                              "document.querySelector('%1')"
                                                              ".getBoundingClientRect(); return "
                                                              "JSON.stringify([r.left + r.width "
                                                              "/ 2, r.top + r.height / 2]); })()")
                                                   .arg(QLatin1String(selector)))
                                    .toString()
                                    .toUtf8())
            .array();
    if (box.size() != 2) return {};
    const double zoom = view.zoomFactor();
    return view.mapToGlobal(
        QPoint(int(box.at(0).toDouble() * zoom), int(box.at(1).toDouble() * zoom)));
}

double nowMs() {
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count()) /
           1e3;
}

std::vector<double> numbers(const QJsonArray& array) {
    std::vector<double> values;
    for (const QJsonValue& value : array) values.push_back(value.toDouble());
    return values;
}

struct Samples {
    std::vector<double> click, key;
};

int fail(const char* why) {
    std::fprintf(stderr, "record_bench: %s\n", why);
    return 1;
}

void print(const char* what, const std::vector<double>& without, const std::vector<double>& with) {
    const double medianAdded = percentile(with, 0.5) - percentile(without, 0.5);
    const double p95Added = percentile(with, 0.95) - percentile(without, 0.95);
    std::printf(
        "%s in the page: without recording median %.3f p95 %.3f ms; recording median %.3f "
        "p95 %.3f ms; added median %.3f p95 %.3f ms (goal: median at most 1 ms added)\n",
        what, percentile(without, 0.5), percentile(without, 0.95), percentile(with, 0.5),
        percentile(with, 0.95), medianAdded, p95Added);
}

}  // namespace

int main(int argc, char** argv) {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    const int actions = argc > 1 ? std::max(kRounds, std::atoi(argv[1])) : 100;
    const int perRound = (actions + kRounds - 1) / kRounds;

    app::MainWindow window;
    app::installOperationTools(window);
    window.show();
    if (!test_support::waitForExposed(window, 10000)) return fail("window not shown");
    // The window manager's frame and placement have reached the window, so
    // the page's points map to the screen where the pointer clicks.
    (void)test_support::waitForFrame(window, 10000);
    if (!test_support::handleWindowEventsSoFar(window, 10000))
        return fail("the window's placement did not settle");
    QWebEngineView& view = *window.browser();
    if (!test_support::waitFor(
            [&] { return platform::WidgetWindowSystem::instance().isConnected(&view); }, 20000))
        return fail("the embedded view is not bound");
    app::Recorder* recorder = app::recorderOf(window);
    if (recorder == nullptr) return fail("no recorder");

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("record.html")));
    if (!file.open(QIODevice::WriteOnly)) return fail("cannot write the page");
    file.write(benchPage().toUtf8());
    file.close();

    // Without and with recording; "laid out": the page lays itself out at
    // the end of its handling, so a layout that the recorder's listener
    // brings forward is paid in both.
    Samples without, with, withoutLaidOut, withLaidOut;
    std::vector<double> lineMs;
    int missedLines = 0;
    std::vector<double> lineTimes;
    QObject::connect(recorder, &app::Recorder::lineRecorded, recorder,
                     [&] { lineTimes.push_back(nowMs()); });

    // The window active, so that the keys reach it.
    if (!test_support::clickWithPointer(*window.control(app::controls::kScriptBox)))
        return fail("cannot activate the window");
    for (int round = 0; round < kRounds; ++round) {
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.setUrl(QUrl::fromLocalFile(file.fileName()));
        if (!loaded.wait(30000)) return fail("page did not load");
        const QPoint button = centreOf(view, "button");
        const QPoint field = centreOf(view, "input");
        if (button.isNull() || field.isNull()) return fail("no controls on the page");
        int timed = 0;
        // A letter and Enter in the field (clicked until it has the focus:
        // a page takes input only once it is drawn), then one click on the
        // button; each waits for the page to have timed its event and, when
        // recording, for the line.
        const auto act = [&](bool recording) {
            for (int i = 0; i < perRound; ++i) {
                for (int step = 0; step < 2; ++step) {
                    const std::size_t linesBefore = lineTimes.size();
                    if (step == 1) {
                        test_support::clickAt(button);
                    } else {
                        if (!test_support::waitFor(
                                [&] {
                                    test_support::clickAt(field);
                                    return test_support::waitFor(
                                        [&] {
                                            return evaluate(view,
                                                            QStringLiteral("document.activeElement."
                                                                           "localName"))
                                                       .toString() == QLatin1String("input");
                                        },
                                        1000);
                                },
                                20000)) {
                            std::fprintf(stderr, "record_bench: the field never took the focus\n");
                            return false;
                        }
                        test_support::typeKeys(QStringLiteral("x"));
                        test_support::pressKey(QStringLiteral("Return"));
                    }
                    ++timed;
                    const QString title = QStringLiteral("n%1").arg(timed);
                    if (!test_support::waitFor([&] { return view.title() == title; }, 20000)) {
                        std::fprintf(stderr, "record_bench: waited for title %s, page has %s\n",
                                     qPrintable(title), qPrintable(view.title()));
                        return false;
                    }
                    if (recording && !test_support::waitFor(
                                         [&] { return lineTimes.size() > linesBefore; }, 5000)) {
                        ++missedLines;
                        lineTimes.push_back(-1);
                    }
                }
            }
            return true;
        };
        // What the page timed since the last read, and the times of its
        // timed events.
        const auto collect = [&](Samples& into, std::vector<double>* stamps) {
            const QJsonObject own =
                QJsonDocument::fromJson(
                    evaluate(view, QStringLiteral("(() => { const s = JSON.stringify("
                                                  "benchSamples); benchSamples.click = []; "
                                                  "benchSamples.key = []; benchSamples.stamps = "
                                                  "[]; return s; })()"))
                        .toString()
                        .toUtf8())
                    .object();
            for (double ms : numbers(own.value("click").toArray())) into.click.push_back(ms);
            for (double ms : numbers(own.value("key").toArray())) into.key.push_back(ms);
            if (stamps) *stamps = numbers(own.value("stamps").toArray());
        };

        // One run of actions in one mode; recording, each event is paired
        // with its line.
        const auto phase = [&](bool recording, bool layout, Samples& into) {
            (void)evaluate(view,
                           QStringLiteral("benchSamples.layout = %1")
                               .arg(layout ? QStringLiteral("true") : QStringLiteral("false")));
            lineTimes.clear();
            if (!act(recording)) return false;
            std::vector<double> stamps;
            collect(into, &stamps);
            if (!recording) return true;
            if (stamps.size() != lineTimes.size()) {
                std::fprintf(stderr, "record_bench: %zu events, %zu lines\n", stamps.size(),
                             lineTimes.size());
                return false;
            }
            for (std::size_t i = 0; i < stamps.size(); ++i)
                if (lineTimes[i] >= 0) lineMs.push_back(lineTimes[i] - stamps[i]);
            return true;
        };

        if (!phase(false, false, without) || !phase(false, true, withoutLaidOut))
            return fail("an action did not reach the page");
        window.setControlText(app::controls::kScriptBox, "");
        recorder->start();
        if (!recorder->recording()) return fail("recording did not start");
        // The address line went in at the start; the actions' lines follow.
        if (!phase(true, false, with) || !phase(true, true, withLaidOut))
            return fail("an action or its line did not come while recording");
        recorder->stop();
    }

    std::printf("%d rounds; per mode %zu clicks and %zu keys\n", kRounds, with.click.size(),
                with.key.size());
    print("click", without.click, with.click);
    print("key  ", without.key, with.key);
    print("click, laid out", withoutLaidOut.click, withLaidOut.click);
    print("key, laid out  ", withoutLaidOut.key, withLaidOut.key);
    std::printf(
        "action in the page to its line in the script box: median %.3f ms, p95 %.3f ms, "
        "max %.3f ms (goal: p95 at most 50 ms), %d lines missed\n",
        percentile(lineMs, 0.5), percentile(lineMs, 0.95), percentile(lineMs, 1.0), missedLines);
    return missedLines == 0 ? 0 : 1;
}
