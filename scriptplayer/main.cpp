// scriptplayer: plays the scripts that the script maker writes.
#include <QCoreApplication>

#include "scriptplayer/run_player.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return scriptplayer::runPlayer(QCoreApplication::arguments().mid(1));
}
