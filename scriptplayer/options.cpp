/*
 * Reads the player's command line into a CommandLine, and builds the arguments and environment for
 * the child processes of a --jobs run. readCommandLine checks the options in a fixed order and
 * stops at the first usage error, which parseCommandLine turns into a BadArgument status; help and
 * version end the checks early. childArguments and childEnvironment are used together: the child
 * is told to take its endpoint and headers from environment variables that childEnvironment sets,
 * so those values never appear among the child's arguments.
 */
#include "scriptplayer/options.h"

#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace scriptplayer {

namespace {

// A text given in a file: UTF-8, taken as it is but for one final line
// break, which an editor adds without the user meaning it.
bool readTextFile(const QString& path, std::string& text, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QByteArray bytes = file.readAll();
    // Drops one final line break only, LF or CRLF: "a\r\n" gives "a" and "a\n\n" gives "a\n". The
    // bytes go into the string unchanged, with no UTF-8 check.
    if (bytes.endsWith('\n')) bytes.chop(1);
    if (bytes.endsWith('\r')) bytes.chop(1);
    text = bytes.toStdString();
    return true;
}

// Accepts a number above minimum, or equal to it when inclusive, and at most 1e6. read != read
// holds only for NaN, so "nan" is refused, and infinity fails the 1e6 bound. With minimum 0, "0"
// passes when inclusive and fails when not.
bool readNumber(const QString& value, const QString& option, double minimum, bool inclusive,
                double& number, QString& error) {
    bool ok = false;
    const double read = value.toDouble(&ok);
    if (!ok || read != read || (inclusive ? read < minimum : read <= minimum) || read > 1e6) {
        error = QStringLiteral("invalid value '%1' for --%2").arg(value, option);
        return false;
    }
    number = read;
    return true;
}

}  // namespace

namespace {

// The command line as parseCommandLine() reads it; `error` is set for a
// usage error.
CommandLine readCommandLine(const QStringList& arguments, QString& error) {
    CommandLine line;
    Options& options = line.options;
    QCommandLineParser parser;
    // Single-dash words read as long options, so "-jobs 4" names --jobs like "--jobs 4"; short
    // flags cannot be bundled.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Every option has an empty description. One with a value name takes a value, and one without
    // is a flag.
    const QCommandLineOption text(QStringLiteral("text"), {}, QStringLiteral("TEXT"));
    const QCommandLineOption textFile(QStringLiteral("text-file"), {}, QStringLiteral("FILE"));
    const QCommandLineOption title(QStringLiteral("title"), {}, QStringLiteral("TEXT"));
    const QCommandLineOption titleFile(QStringLiteral("title-file"), {}, QStringLiteral("FILE"));
    const QCommandLineOption value(QStringLiteral("value"), {}, QStringLiteral("LINE=TEXT"));
    const QCommandLineOption strict(QStringLiteral("strict"), {});
    const QCommandLineOption timeScale(QStringLiteral("time-scale"), {}, QStringLiteral("F"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), {}, QStringLiteral("SECONDS"));
    const QCommandLineOption show(QStringLiteral("show"), {});
    const QCommandLineOption connect(QStringLiteral("connect"), {}, QStringLiteral("URL"));
    const QCommandLineOption endpointsFile(QStringLiteral("endpoints"), {}, QStringLiteral("FILE"));
    const QCommandLineOption header(QStringLiteral("header"), {}, QStringLiteral("NAME:VALUE"));
    const QCommandLineOption connectTimeout(QStringLiteral("connect-timeout"), {},
                                            QStringLiteral("SECONDS"));
    const QCommandLineOption browser(QStringLiteral("browser"), {}, QStringLiteral("PATH"));
    const QCommandLineOption report(QStringLiteral("report"), {}, QStringLiteral("FILE"));
    const QCommandLineOption screenshots(QStringLiteral("screenshot-on-failure"), {},
                                         QStringLiteral("DIR"));
    const QCommandLineOption keepGoing(QStringLiteral("keep-going"), {});
    const QCommandLineOption jobs({QStringLiteral("j"), QStringLiteral("jobs")}, {},
                                  QStringLiteral("N"));
    const QCommandLineOption retries(QStringLiteral("retries"), {}, QStringLiteral("N"));
    const QCommandLineOption durations(QStringLiteral("durations"), {}, QStringLiteral("REPORT"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version(QStringLiteral("version"), {});
    // Given by the parent of a --jobs run to its children only.
    const QCommandLineOption partOfRun(QStringLiteral("part-of-run"), {});
    const QCommandLineOption handBack(QStringLiteral("hand-back-when-busy"), {});
    const QCommandLineOption earlierWait(QStringLiteral("earlier-wait"), {},
                                         QStringLiteral("SECONDS"));
    const QCommandLineOption earlierAttempts(QStringLiteral("earlier-attempts"), {},
                                             QStringLiteral("N"));
    const QCommandLineOption headersFromEnvironment(QStringLiteral("headers-from-environment"), {});
    const QCommandLineOption endpointFromEnvironment(QStringLiteral("endpoint-from-environment"),
                                                     {});
    parser.addOptions({text,
                       textFile,
                       title,
                       titleFile,
                       value,
                       strict,
                       timeScale,
                       timeout,
                       show,
                       connect,
                       header,
                       connectTimeout,
                       browser,
                       report,
                       screenshots,
                       keepGoing,
                       jobs,
                       retries,
                       durations,
                       help,
                       version,
                       endpointsFile,
                       handBack,
                       earlierWait,
                       earlierAttempts,
                       headersFromEnvironment,
                       endpointFromEnvironment,
                       partOfRun});
    parser.addPositionalArgument(QStringLiteral("script"), {});

    // parse() expects the program name first, so one is put before the arguments. Unknown options
    // and missing values end the reading here with the parser's message.
    if (!parser.parse(QStringList{QStringLiteral("scriptplayer")} + arguments)) {
        error = parser.errorText();
        return line;
    }
    line.help = parser.isSet(help);
    line.version = parser.isSet(version);
    // Help and version skip every other check, even the one for a missing script.
    if (line.help || line.version) return line;

    // Each option may be given once: a second value would silently win.
    for (const QCommandLineOption* option :
         {&text, &textFile, &title, &titleFile, &timeScale, &timeout, &endpointsFile,
          &connectTimeout, &browser, &report, &screenshots, &jobs, &retries, &durations,
          &earlierWait, &earlierAttempts}) {
        // Only single-valued options are checked here; --value, --header and --connect may repeat.
        // names().constLast() is the long name, so "-j 2 -j 3" reports "--jobs".
        if (parser.values(*option).size() > 1) {
            error = QStringLiteral("option '--%1' given more than once")
                        .arg(option->names().constLast());
            return line;
        }
    }
    // The options of each pair fill the same value, so both together are refused rather than one
    // overwriting the other.
    if (parser.isSet(text) && parser.isSet(textFile)) {
        error = QStringLiteral("give either --text or --text-file, not both");
        return line;
    }
    if (parser.isSet(title) && parser.isSet(titleFile)) {
        error = QStringLiteral("give either --title or --title-file, not both");
        return line;
    }
    if (parser.isSet(text)) options.play.text = parser.value(text).toStdString();
    if (parser.isSet(title)) options.play.title = parser.value(title).toStdString();
    // One buffer serves both files. Each read replaces its contents before they are copied into
    // the options.
    std::string fileText;
    if (parser.isSet(textFile)) {
        if (!readTextFile(parser.value(textFile), fileText, error)) return line;
        options.play.text = fileText;
    }
    if (parser.isSet(titleFile)) {
        if (!readTextFile(parser.value(titleFile), fileText, error)) return line;
        options.play.title = fileText;
    }
    for (const QString& given : parser.values(value)) {
        // "LINE=TEXT": the text may hold "=" itself.
        const qsizetype equals = given.indexOf(QLatin1Char('='));
        bool ok = false;
        const int lineNumber = equals > 0 ? given.left(equals).toInt(&ok) : 0;
        if (!ok || lineNumber < 1) {
            error = QStringLiteral(
                "invalid --value: give LINE=TEXT, LINE being the fill line's number in the "
                "script file, such as --value 4=secret");
            return line;
        }
        // A second value for the same line is refused instead of replacing the first.
        if (options.play.values.count(lineNumber)) {
            error = QStringLiteral("--value for line %1 given more than once").arg(lineNumber);
            return line;
        }
        options.play.values[lineNumber] = given.mid(equals + 1).toStdString();
    }
    options.strict = parser.isSet(strict);
    // --time-scale may be 0, which means no pauses, while --timeout and --connect-timeout must be
    // above 0. All three are capped at 1e6.
    if (parser.isSet(timeScale) &&
        !readNumber(parser.value(timeScale), "time-scale", 0, true, options.play.timeScale, error))
        return line;
    if (parser.isSet(timeout) &&
        !readNumber(parser.value(timeout), "timeout", 0, false, options.play.timeoutSeconds, error))
        return line;
    if (parser.isSet(connectTimeout) && !readNumber(parser.value(connectTimeout), "connect-timeout",
                                                    0, false, options.connectTimeoutSeconds, error))
        return line;
    QStringList headerLines = parser.values(header);
    // Headers from the parent arrive as the newline-separated lines childEnvironment wrote, and
    // are added after any given with --header.
    if (parser.isSet(headersFromEnvironment))
        headerLines << qEnvironmentVariable(kChildHeadersVariable)
                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& value : headerLines) {
        // "Name: value", as the header line itself reads.
        const qsizetype colon = value.indexOf(QLatin1Char(':'));
        // Without a colon, indexOf gives -1 and left(-1) takes the whole text; colon <= 0 then
        // refuses it, as it does an empty name such as ": x".
        const QByteArray name = value.left(colon).trimmed().toLatin1();
        // The name must be an HTTP token, and line breaks anywhere in the text are refused, so no
        // value can start a header line of its own.
        static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
        if (colon <= 0 || !token.match(QString::fromLatin1(name)).hasMatch() ||
            value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
            // The value is not repeated: it is likely a secret.
            error = QStringLiteral(
                "invalid --header: give NAME:VALUE, such as "
                "'Authorization: Bearer TOKEN'");
            return line;
        }
        // The value is what follows the first colon, trimmed: "Authorization: Bearer T" gives the
        // name Authorization and the value "Bearer T".
        options.headers.push_back({name, value.mid(colon + 1).trimmed().toUtf8()});
    }
    QStringList connectValues = parser.values(connect);
    // The endpoint from the environment goes first, so for a child it decides options.connect
    // below.
    if (parser.isSet(endpointFromEnvironment))
        connectValues.prepend(qEnvironmentVariable(kChildEndpointVariable));
    for (const QString& given : connectValues) {
        const auto endpoint = parseEndpoint(given);
        if (!endpoint.ok()) {
            error = QStringLiteral("invalid --connect: %1").arg(endpoint.status().message());
            return line;
        }
        options.endpoints.push_back(endpoint.value());
    }
    if (parser.isSet(endpointsFile)) {
        const auto listed = readEndpointsFile(parser.value(endpointsFile));
        if (!listed.ok()) {
            error = listed.status().message();
            return line;
        }
        // Endpoints from the file come after those given with --connect.
        options.endpoints.insert(options.endpoints.end(), listed.value().begin(),
                                 listed.value().end());
    }
    // Only the first endpoint's address becomes options.connect; the rest stay in
    // options.endpoints.
    if (!options.endpoints.empty()) options.connect = options.endpoints.front().address;
    // Without --jobs, jobs are the sum of the capacities, counting 1 where none is given, up to
    // 64. capacity=4 plus a bare URL gives 5, and a lone bare URL gives 1.
    if (!options.endpoints.empty() && !parser.isSet(jobs)) {
        // As many at once as the endpoints take.
        int capacities = 0;
        for (const Endpoint& endpoint : options.endpoints)
            capacities += std::max(1, endpoint.capacity);
        options.jobs = std::min(capacities, 64);
    }
    // An explicit --jobs replaces that sum and must be 1 to 64.
    if (parser.isSet(jobs)) {
        bool ok = false;
        options.jobs = parser.value(jobs).toInt(&ok);
        if (!ok || options.jobs < 1 || options.jobs > 64) {
            error =
                QStringLiteral("invalid value '%1' for --jobs (1 to 64)").arg(parser.value(jobs));
            return line;
        }
    }
    if (parser.isSet(retries)) {
        bool ok = false;
        options.retries = parser.value(retries).toInt(&ok);
        if (!ok || options.retries < 0 || options.retries > 10) {
            error = QStringLiteral("invalid value '%1' for --retries (0 to 10)")
                        .arg(parser.value(retries));
            return line;
        }
    }
    if (parser.isSet(durations)) options.durations = parser.value(durations);
    options.partOfRun = parser.isSet(partOfRun);
    options.handBackWhenBusy = parser.isSet(handBack);
    // --earlier-wait may be 0. --earlier-attempts becomes 0 when it is negative or not a number.
    if (parser.isSet(earlierWait) && !readNumber(parser.value(earlierWait), "earlier-wait", 0, true,
                                                 options.earlierWaitSeconds, error))
        return line;
    if (parser.isSet(earlierAttempts))
        options.earlierAttempts = std::max(0, parser.value(earlierAttempts).toInt());
    options.show = parser.isSet(show);
    options.play.keepGoing = parser.isSet(keepGoing);
    if (parser.isSet(browser)) options.browser = parser.value(browser);
    // Checked only after the endpoints are read, since options.connect is known only then; an
    // endpoint from the environment counts too.
    if (options.connect.isEmpty() && (parser.isSet(header) || parser.isSet(connectTimeout))) {
        error = QStringLiteral("--header and --connect-timeout are for --connect and --endpoints");
        return line;
    }
    // Refused whenever any endpoint was given, whether by --connect, --endpoints or the
    // environment.
    if (options.show && !options.connect.isEmpty()) {
        error = QStringLiteral("--show launches a browser; it cannot go with --connect");
        return line;
    }
    if (parser.isSet(report)) options.report = parser.value(report);
    if (parser.isSet(screenshots)) options.play.screenshotDir = parser.value(screenshots);
    // Scripts keep their given order, and every word after "--" counts as a script.
    options.scripts = parser.positionalArguments();
    // The options read so far are still returned, but parseCommandLine discards them because error
    // is set.
    if (options.scripts.isEmpty()) error = QStringLiteral("no script given");
    return line;
}

}  // namespace

// readCommandLine signals failure only through a non-empty error, so every failure carries its
// message.
automation::Result<CommandLine> parseCommandLine(const QStringList& arguments) {
    QString error;
    CommandLine line = readCommandLine(arguments, error);
    if (!error.isEmpty()) return automation::Status(automation::Failure::BadArgument, error);
    return line;
}

QStringList childArguments(const Options& options, const QStringList& scripts,
                           const QString& report, const QString& endpoint) {
    // --part-of-run is always given first, and marks the process as a child.
    QStringList arguments{"--part-of-run"};
    // A text read from --text-file or --title-file is passed inline, so the child does not read
    // the file again.
    if (options.play.text) arguments << "--text" << QString::fromStdString(*options.play.text);
    if (options.play.title) arguments << "--title" << QString::fromStdString(*options.play.title);
    for (const auto& [lineNumber, text] : options.play.values)
        arguments << "--value"
                  << QStringLiteral("%1=%2").arg(lineNumber).arg(QString::fromStdString(text));
    if (options.strict) arguments << "--strict";
    // 'g' with 17 significant digits writes the double so that it reads back as the same value.
    arguments << "--time-scale" << QString::number(options.play.timeScale, 'g', 17);
    arguments << "--timeout" << QString::number(options.play.timeoutSeconds, 'g', 17);
    if (options.show) arguments << "--show";
    // Endpoint options go only to a child that has an endpoint. The address itself travels through
    // the environment that childEnvironment builds, never through the arguments.
    if (!endpoint.isEmpty()) {
        arguments << "--endpoint-from-environment";
        if (!options.headers.isEmpty()) arguments << "--headers-from-environment";
        arguments << "--connect-timeout" << QString::number(options.connectTimeoutSeconds, 'g', 17);
        if (options.handBackWhenBusy) arguments << "--hand-back-when-busy";
        // The earlier wait is passed only together with a count of earlier attempts above 0.
        if (options.earlierAttempts > 0)
            arguments << "--earlier-wait" << QString::number(options.earlierWaitSeconds, 'g', 17)
                      << "--earlier-attempts" << QString::number(options.earlierAttempts);
    }
    // --browser is always passed, even for a child that connects to an endpoint.
    arguments << "--browser" << options.browser;
    if (!options.play.screenshotDir.isEmpty())
        arguments << "--screenshot-on-failure" << options.play.screenshotDir;
    if (options.play.keepGoing) arguments << "--keep-going";
    if (options.retries > 0) arguments << "--retries" << QString::number(options.retries);
    // Each child writes its own report, which the parent can read back through
    // readReportedScripts.
    arguments << "--report" << report;
    // "--" so that a script named like an option is still a script.
    arguments << "--" << scripts;
    return arguments;
}

QProcessEnvironment childEnvironment(const Options& options, const QString& endpoint) {
    // Starts from this process's environment with both child variables removed, so a value this
    // process inherited never reaches the child unless it is set again here.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QString::fromLatin1(kChildEndpointVariable));
    environment.remove(QString::fromLatin1(kChildHeadersVariable));
    if (!endpoint.isEmpty())
        environment.insert(QString::fromLatin1(kChildEndpointVariable), endpoint);
    QByteArray lines;
    // Each header becomes "Name: value\n", the form that readCommandLine splits and parses back:
    // two headers give two lines.
    for (const auto& [name, value] : options.headers) lines += name + ": " + value + "\n";
    if (!lines.isEmpty())
        environment.insert(QString::fromLatin1(kChildHeadersVariable), QString::fromUtf8(lines));
    return environment;
}

QString versionText() { return QStringLiteral("scriptplayer 1.0\n"); }

QString helpText() {
    // A single literal string; the Chinese words in it are the operation kinds that begin a script
    // line.
    return QStringLiteral(
        "Usage: scriptplayer [OPTION]... SCRIPT...\n"
        "Play the scripts that the script maker writes: open each script's page and\n"
        "perform its lines one after another, with their pauses.\n"
        "\n"
        "A script is a GB18030 text file. Its first non-empty line is the page's\n"
        "address; every further non-empty line is one operation,\n"
        "  kind|code|code kind|seconds\n"
        "where kind is 填表文本 or 填表标题 (fill a field with the --text or --title\n"
        "value), 点击链接 (click a link), 点击按钮 (click a button) or 执行脚本 (run the\n"
        "code as JavaScript); the code kind says how the code finds the element,\n"
        "and seconds is the pause after the operation. Code kinds, for fields,\n"
        "links and buttons alike:\n"
        "  0  by id: the element with that id, else the first whose name it is\n"
        "     (fields read every number but 1 so)\n"
        "  1  by name: the first element whose name or id it is, in page order\n"
        "  2  links and buttons: the position among the links, or among the\n"
        "     button-like inputs, from 1\n"
        "  3  links and buttons: the first whose text holds the code\n"
        "  4  links and buttons: the first whose address holds the code\n"
        "  (buttons by text or address: inputs first, then <button> and\n"
        "  role=button elements)\n"
        "Every script is checked before anything is played: a first line that is an\n"
        "operation (the address forgotten), an unknown kind or an empty code makes\n"
        "it unusable (exit status 2).\n"
        "\n"
        "Values for the fields:\n"
        "      --text=TEXT          the value that 填表文本 lines fill in\n"
        "      --text-file=FILE     the same, read from a UTF-8 file (one final line\n"
        "                           break dropped), for a multi-line text\n"
        "      --title=TEXT         the value that 填表标题 lines fill in\n"
        "      --title-file=FILE    the same, read from a UTF-8 file\n"
        "      --value=LINE=TEXT    the value that the fill line LINE (its number in\n"
        "                           the file) fills in, before --text and --title\n"
        "                           (repeatable), e.g. for a password not saved\n"
        "A companion file beside a script (SCRIPT.json, saved by the script maker)\n"
        "gives a fill line without --value, --text or --title the value typed when\n"
        "it was recorded, and a step whose code finds nothing the other codes that\n"
        "found its element then, tried in order within the same wait.\n"
        "      --strict             play the script lines alone: no companion\n"
        "\n"
        "Timing:\n"
        "      --time-scale=F       multiply every pause by F (0: no pauses; default 1)\n"
        "      --timeout=SECONDS    how long a step waits for its element to appear\n"
        "                           (default 10); a page gets this long to load, and\n"
        "                           at least 30 seconds\n"
        "\n"
        "Where to play (default: a headless Chromium launched for the run):\n"
        "      --show               launch a visible browser window instead\n"
        "      --connect=URL        use a browser that already listens for DevTools\n"
        "                           clients: http://HOST:PORT (e.g. a Chromium started\n"
        "                           with --remote-debugging-port) or its\n"
        "                           ws://HOST:PORT/devtools/browser/ID address; each\n"
        "                           script gets a page of its own there, closed at the end\n"
        "                           ws://HOST:PORT/?token=T (a browser pool; the query\n"
        "                           goes with every request and is shown as ***)\n"
        "      --connect='URL capacity=N'\n"
        "                           the same endpoint, taking up to N scripts at once\n"
        "                           (1 to 64); --connect may be given many times\n"
        "      --endpoints=FILE     the endpoints in FILE, one a line as --connect takes\n"
        "                           it (URL, or URL capacity=N); blank lines and lines\n"
        "                           starting with # are skipped\n"
        "                           Scripts go to the endpoint with the most free\n"
        "                           capacity (1 where none is given; a lone endpoint\n"
        "                           without one takes every --jobs script); without\n"
        "                           --jobs, as many play at once as the capacities add\n"
        "                           up to. A script refused with HTTP 429, or whose\n"
        "                           endpoint takes no connection within 30 s, moves to\n"
        "                           another endpoint with free capacity, or else waits\n"
        "                           a growing pause and goes where there is room\n"
        "      --header='NAME: VALUE'\n"
        "                           send this header to the endpoint (repeatable), for\n"
        "                           one that wants its token in one\n"
        "      --connect-timeout=SECONDS\n"
        "                           how long to wait for a browser at the endpoint,\n"
        "                           queue included (default 300); a full queue (HTTP\n"
        "                           429) is tried again with growing pauses till then\n"
        "      --browser=PATH       the Chromium to launch (default /usr/bin/chromium)\n"
        "\n"
        "Results:\n"
        "      --report=FILE        write a JUnit XML report, one test case per step\n"
        "      --screenshot-on-failure=DIR\n"
        "                           save a PNG of the page at each failed step in DIR\n"
        "      --keep-going         go on with the next step after a failed one\n"
        "  -j, --jobs=N             play up to N scripts at once (default 1): N player\n"
        "                           processes, each with a browser of its own that\n"
        "                           plays its share of the scripts in turn, each\n"
        "                           on a fresh page, with the cookies, cache and\n"
        "                           storage that the one before left cleared; at\n"
        "                           endpoints, a player process and connection per\n"
        "                           script\n"
        "      --retries=N          play a failed script again from its start, on a\n"
        "                           fresh page, up to N times; one that then passes\n"
        "                           is reported flaky\n"
        "      --durations=REPORT   start the scripts that took longest in this earlier\n"
        "                           report first (scripts not in it before them)\n"
        "\n"
        "  -h, --help               display this help and exit\n"
        "      --version            output version information and exit\n"
        "\n"
        "Exit status:\n"
        " 0  every step of every script did its work\n"
        " 1  a step failed (its script stops there unless --keep-going)\n"
        " 2  a script or the command line cannot be used; nothing was played\n"
        " 3  the browser could not be started or reached, or went away\n"
        " 130, 143  interrupted by SIGINT or SIGTERM (the report is still written)\n"
        "\n"
        "Examples:\n"
        "  scriptplayer --text='你好' dat/post.ini\n"
        "          Play one script in a headless Chromium.\n"
        "  scriptplayer --time-scale 0 --report results.xml dat/*.ini\n"
        "          Play every script without its pauses and write a JUnit report.\n"
        "  chromium --remote-debugging-port=9222 &\n"
        "  scriptplayer --connect http://127.0.0.1:9222 --jobs 4 dat/*.ini\n"
        "          Play the scripts, four at once, in a browser already running.\n"
        "  scriptplayer --endpoints pools.txt dat/*.ini\n"
        "          Play the scripts on the endpoints that pools.txt lists, such as\n"
        "            ws://10.0.0.5:3000/?token=T capacity=4\n"
        "            http://10.0.0.6:9222\n");
}

}  // namespace scriptplayer
