// The yardstick of startup_bench: a program that is nothing but an embedded
// browser view, started, shown and made ready exactly as the script maker's
// window is (bench/startup_ready.h), then reporting its memory and quitting.
// startup_bench runs it beside the script maker; it is not meant to be run
// by hand.
#include <QApplication>
#include <QWebEngineView>

#include "bench/startup_ready.h"

int main(int argc, char** argv) {
    startup::mark("main");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    startup::mark("application");
    QWebEngineView view;
    view.resize(695, 587);  // the script maker's outer size
    startup::mark("window");
    const int failedStep = startup::showAndWaitUntilReady(view, view);
    if (failedStep != 0) return failedStep;
    startup::reportReady();
    return 0;
}
