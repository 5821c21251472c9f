// Start-up of the script maker beside a bare embedded browser view: from
// starting the process to its window shown with the browser ready (the
// engine has loaded a first document and answered a script), and the
// resident memory at that moment. Both programs wait for that moment the
// same way, on signals and events (bench/startup_ready.h). Each run is a
// fresh process of each, the two alternating; the figures are the medians,
// and the script maker's median over the bare view's.
//
//   startup_bench [runs]      (default 7; needs an X display)
//
// Not a test: it only measures and prints.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/main_window.h"
#include "app/script_directory.h"
#include "bench/startup_ready.h"

namespace {

constexpr const char* kChildFlag = "--child";

// One run of the script maker: start the window, wait until its browser is
// ready, report memory, quit.
int child(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    app::enterScriptHome();
    app::MainWindow window;
    const int failedStep = startup::showAndWaitUntilReady(window, *window.browser());
    if (failedStep != 0) return failedStep;
    startup::reportReady();
    return 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures {
    std::vector<double> millis, mainMiB, treeMiB;
};

// Starts `program` once and times it to its READY line; false on failure.
bool runOnce(const QString& program, const QStringList& arguments, Figures& figures) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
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
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0) return child(argc, argv);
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
