// Start-up of the script maker beside a bare embedded browser view: from
// starting the process to its window shown with the browser ready (the
// engine has loaded a first document and answered a script), and the
// resident memory at that moment. Both programs wait for that moment the
// same way, on signals and events (bench/startup_ready.h). Each run is a
// fresh process of each, the two alternating; the figures are the medians,
// and the script maker's median over the bare view's. Each child also
// reports the moments it passed (its main function entered, the
// application object made, the window or view made, shown, the first
// document loaded, the first script answered, the window exposed); their
// medians, in milliseconds from the process start, show where the two
// starts part.
//
//   startup_bench [runs]      (default 7; needs an X display)
//   startup_bench --parts     the parts of the script maker's window, one
//                             after another in one process, each timed on
//                             its own (see parts())
//
// Not a test: it only measures and prints.
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWebEngineProfile>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/script_box/script_directory.h"
#include "app/start/script_box_tools.h"
#include "app/window/browser_view.h"
#include "app/window/help_text.h"
#include "app/window/main_window.h"
#include "bench/startup_ready.h"

namespace {

constexpr const char* kChildFlag = "--child";
constexpr const char* kPartsFlag = "--parts";

// One run of the script maker: start the window, wait until its browser is
// ready, report memory, quit.
int child(int argc, char** argv) {
    startup::mark("main");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    startup::mark("application");
    app::enterScriptHome();
    app::MainWindow window;
    app::installScriptBoxTools(window);
    startup::mark("window");
    const int failedStep = startup::showAndWaitUntilReady(window, *window.browser());
    if (failedStep != 0) return failedStep;
    startup::reportReady();
    return 0;
}

// The parts of the script maker's window, each timed on its own, in the
// order in which the window first needs them, in one process: what a part
// costs the first time (fonts loaded, the engine started) lands on it.
int parts(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QElapsedTimer clock;
    clock.start();
    const auto lap = [&clock](const char* what) {
        std::printf("%-52s %7.1f ms\n", what, double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
    };
    QApplication application(argc, argv);
    lap("application object");
    {
        // The form's captions and the help text in the form's font: the
        // font files, the fallback for Chinese, the shaping.
        QFontMetrics metrics(QApplication::font());
        (void)metrics.boundingRect(QRect(0, 0, 672, 10000), Qt::TextWordWrap, app::helpText());
        lap("fonts: the help text measured in the form's font");
    }
    QPlainTextEdit help;
    help.setPlainText(app::helpText());
    lap("the help text put into a text box");
    QWebEngineProfile::defaultProfile();
    lap("the engine and its default profile");
    QWidget holder;
    QWebEngineView* plain = new QWebEngineView(&holder);
    lap("a bare view");
    QWebEngineView* ours = app::createBrowserView(&holder);
    lap("the script maker's view with its installed scripts");
    delete plain;
    delete ours;
    {
        app::MainWindow window;
        app::installScriptBoxTools(window);
        lap("the whole window, all of the above warm");
    }
    {
        app::MainWindow window;
        app::installScriptBoxTools(window);
        lap("the whole window again");
    }
    return 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures {
    std::vector<double> millis, mainMiB, treeMiB;
    std::vector<std::string> markOrder;
    std::map<std::string, std::vector<double>> marks;  // ms from the process start
};

// Starts `program` once and times it to its READY line; false on failure.
bool runOnce(const QString& program, const QStringList& arguments, Figures& figures) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QElapsedTimer clock;
    environment.insert(QString::fromLatin1(startup::kOriginVariable),
                       QString::number(startup::steadyNanoseconds()));
    process.setProcessEnvironment(environment);
    clock.start();
    process.start(program, arguments);
    QByteArray line;
    while (!line.contains('\n') && process.waitForReadyRead(60000)) line += process.readLine();
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    process.waitForFinished(60000);
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 3 || fields[0] != "READY") {
        std::fprintf(stderr, "%s failed (exit %d)\n", qPrintable(program), process.exitCode());
        return false;
    }
    figures.millis.push_back(elapsed);
    const QList<QByteArray> marks = process.readAllStandardOutput().trimmed().split(' ');
    for (qsizetype i = 1; marks.first() == "MARKS" && i < marks.size(); ++i) {
        const QList<QByteArray> pair = marks[i].split('=');
        if (pair.size() != 2) continue;
        const std::string name = pair[0].toStdString();
        if (!figures.marks.count(name)) figures.markOrder.push_back(name);
        figures.marks[name].push_back(pair[1].toDouble());
    }
    figures.mainMiB.push_back(fields[1].toDouble() / 1024);
    figures.treeMiB.push_back(fields[2].toDouble() / 1024);
    return true;
}

void printMedians(const char* what, const Figures& figures) {
    std::printf(
        "%s, median of %zu runs: %.0f ms to the window with a ready browser; resident %.0f MiB, "
        "%.0f MiB with the engine's processes\n",
        what, figures.millis.size(), median(figures.millis), median(figures.mainMiB),
        median(figures.treeMiB));
    std::printf("  moments (median ms from the start):");
    for (const std::string& name : figures.markOrder)
        std::printf(" %s %.0f", name.c_str(), median(figures.marks.at(name)));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0) return child(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kPartsFlag) == 0) return parts(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QCoreApplication application(argc, argv);
    const QString bareView = QStringLiteral(BARE_VIEW_STARTUP_PATH);
    Figures ours, bare;
    for (int run = 0; run < runs; ++run) {
        // Alternate which goes first, so neither always meets a warmer cache.
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (run + turn) % 2 == 0;
            const bool ok = oursNow ? runOnce(QCoreApplication::applicationFilePath(),
                                              {QString::fromLatin1(kChildFlag)}, ours)
                                    : runOnce(bareView, {}, bare);
            if (!ok) return 1;
        }
        std::printf(
            "run %d: script maker %.0f ms (%.0f MiB, %.0f MiB with the engine), "
            "bare view %.0f ms (%.0f MiB, %.0f MiB)\n",
            run + 1, ours.millis.back(), ours.mainMiB.back(), ours.treeMiB.back(),
            bare.millis.back(), bare.mainMiB.back(), bare.treeMiB.back());
    }
    printMedians("script maker", ours);
    printMedians("bare view", bare);
    std::printf("script maker / bare view: %.2f\n", median(ours.millis) / median(bare.millis));
    return 0;
}
