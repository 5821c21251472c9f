#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "automation/status.h"
#include "player/exit_status.h"
#include "player/play_settings.h"
#include "scriptplayer/endpoints.h"

namespace scriptplayer {

// The exit status of a child player whose endpoint is full or silent, so
// that the script should try another one (only with --hand-back-when-busy,
// which the parent gives). The others are player::ExitStatus.
inline constexpr int kEndpointBusy = 75;

// The environment variables in which a --jobs run hands the endpoint (its
// query may hold a token) and the --header lines to its children: their
// command lines are visible to every user, an environment only to the
// user's own processes.
inline constexpr char kChildEndpointVariable[] = "SCRIPTPLAYER_CHILD_ENDPOINT";
inline constexpr char kChildHeadersVariable[] = "SCRIPTPLAYER_CHILD_HEADERS";

struct Options {
    QStringList scripts;
    // --text, --title, --value, --time-scale, --timeout, --keep-going,
    // --screenshot-on-failure: what each script is played with.
    player::PlaySettings play;
    bool strict = false;              // the script lines alone, no companion
    bool show = false;                // a visible browser window
    std::vector<Endpoint> endpoints;  // DevTools endpoints instead of a launched browser
    QString connect;                  // the endpoint that this process plays at (the first)
    QList<std::pair<QByteArray, QByteArray>> headers;  // sent with every request to the endpoint
    double connectTimeoutSeconds = 300.0;              // how long to wait for a browser there
    QString browser = QStringLiteral("/usr/bin/chromium");
    QString report;     // JUnit XML file
    int jobs = 1;       // scripts played at once (with endpoints: their capacities)
    int retries = 0;    // times a failed script is played again
    QString durations;  // an earlier report: its longest scripts start first

    // Set by the parent of a --jobs run for a child player only.
    bool partOfRun = false;         // the parent sums the run up, not the child
    bool handBackWhenBusy = false;  // a full or silent endpoint: exit kEndpointBusy at once
    double earlierWaitSeconds = 0;  // spent on endpoints that handed the script back
    int earlierAttempts = 0;        // connections tried there
};

struct CommandLine {
    Options options;
    bool help = false;
    bool version = false;
};

// Reads the arguments (without the program name). Texts given in files are
// read here; a file that cannot be read is a usage error, as is any other
// line that cannot be used: the failure says why.
automation::Result<CommandLine> parseCommandLine(const QStringList& arguments);

// The arguments that make a child player play `scripts` in turn as
// `options` say, at `endpoint` (empty: in a browser that it launches); texts
// passed by value, so no file is read twice. The endpoint and the headers
// are not among them: childEnvironment() holds them.
QStringList childArguments(const Options& options, const QStringList& scripts,
                           const QString& report, const QString& endpoint = {});
QProcessEnvironment childEnvironment(const Options& options, const QString& endpoint);

QString helpText();
QString versionText();

}  // namespace scriptplayer
