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

#include "player/endpoints.h"

namespace player {

// Exit statuses of the player.
enum ExitStatus : int {
    kAllDone = 0,       // every step did its work
    kStepFailed = 1,    // a step failed
    kUsageError = 2,    // a script or the command line cannot be used
    kBrowserError = 3,  // the browser could not be started or reached, or went away
    // A child player's endpoint is full or silent and the script should try
    // another one (only with --hand-back-when-busy, which the parent gives).
    kEndpointBusy = 75,
};

// The environment variables in which a --jobs run hands the endpoint (its
// query may hold a token) and the --header lines to its children: their
// command lines are visible to every user, an environment only to the
// user's own processes.
inline constexpr char kChildEndpointVariable[] = "SCRIPTPLAYER_CHILD_ENDPOINT";
inline constexpr char kChildHeadersVariable[] = "SCRIPTPLAYER_CHILD_HEADERS";

struct Options {
    QStringList scripts;
    std::optional<std::string> text;    // the value of 填表文本 lines (UTF-8)
    std::optional<std::string> title;   // the value of 填表标题 lines
    std::map<int, std::string> values;  // --value LINE=TEXT: the value of the fill line LINE
    bool strict = false;                // the script lines alone, no companion
    double timeScale = 1.0;             // multiplies every pause
    double timeoutSeconds = 10.0;       // how long a step waits for its element
    bool show = false;                  // a visible browser window
    std::vector<Endpoint> endpoints;    // DevTools endpoints instead of a launched browser
    QString connect;                    // the endpoint that this process plays at (the first)
    QList<std::pair<QByteArray, QByteArray>> headers;  // sent with every request to the endpoint
    double connectTimeoutSeconds = 300.0;              // how long to wait for a browser there
    QString browser = QStringLiteral("/usr/bin/chromium");
    QString report;          // JUnit XML file
    QString screenshotDir;   // PNG of the page at each failed step
    bool keepGoing = false;  // go on after a failed step
    int jobs = 1;            // scripts played at once (with endpoints: their capacities)
    int retries = 0;         // times a failed script is played again
    QString durations;       // an earlier report: its longest scripts start first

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
    QString error;  // a usage error; empty when the line is usable
};

// Reads the arguments (without the program name). Texts given in files are
// read here; a file that cannot be read is a usage error.
CommandLine parseCommandLine(const QStringList& arguments);

// The arguments that make a child player play `scripts` in turn as
// `options` say, at `endpoint` (empty: in a browser that it launches); texts
// passed by value, so no file is read twice. The endpoint and the headers
// are not among them: childEnvironment() holds them.
QStringList childArguments(const Options& options, const QStringList& scripts,
                           const QString& report, const QString& endpoint = {});
QProcessEnvironment childEnvironment(const Options& options, const QString& endpoint);

QString helpText();
QString versionText();

}  // namespace player
