/*
 * Turns endpoint text, from a command line or a file, into Endpoint values and works out how many
 * scripts each one takes. readEndpointsFile() passes each meaningful line to parseEndpoint() and
 * prefixes its error with file and line; effectiveCapacities() fills in capacities left at 0.
 */
#include "player/endpoints.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace player {

namespace {

// The largest capacity= value accepted; capacity=65 is refused.
constexpr int kMostCapacity = 64;

}  // namespace

bool parseEndpoint(const QString& text, Endpoint& endpoint, QString& error) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = text.trimmed().split(space, Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        error = QStringLiteral("no endpoint address");
        return false;
    }
    // StrictMode makes malformed input invalid instead of corrected, so isValid() below catches
    // it.
    const QUrl url(words[0], QUrl::StrictMode);
    static const QStringList schemes{"http", "https", "ws", "wss"};
    if (!url.isValid() || !schemes.contains(url.scheme()) || url.host().isEmpty()) {
        error =
            QStringLiteral("not an endpoint address: give http://HOST:PORT or ws://HOST:PORT/...");
        return false;
    }
    endpoint = Endpoint{words[0], 0};
    for (qsizetype index = 1; index < words.size(); ++index) {
        const QString& word = words[index];
        // An accepted capacity is at least 1, so a nonzero value here means a second capacity
        // word, which is refused like any other word.
        if (!word.startsWith(QLatin1String("capacity=")) || endpoint.capacity != 0) {
            error =
                QStringLiteral("unexpected '%1' after the address: give URL capacity=N").arg(word);
            return false;
        }
        bool ok = false;
        // mid(9) drops the nine characters of "capacity=": "capacity=8" gives 8, while "capacity="
        // or "capacity=x" leaves ok false.
        endpoint.capacity = word.mid(9).toInt(&ok);
        if (!ok || endpoint.capacity < 1 || endpoint.capacity > kMostCapacity) {
            error = QStringLiteral("invalid '%1': the capacity is 1 to %2")
                        .arg(word)
                        .arg(kMostCapacity);
            return false;
        }
    }
    return true;
}

bool readEndpointsFile(const QString& path, std::vector<Endpoint>& endpoints, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    bool any = false;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        // Trimming also drops a carriage return, so CRLF files read the same.
        const QString line = QString::fromUtf8(lines[index]).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        Endpoint endpoint;
        QString problem;
        if (!parseEndpoint(line, endpoint, problem)) {
            // index + 1 is the line's number in the file, since skipped lines are still counted.
            error = QStringLiteral("%1:%2: %3").arg(path).arg(index + 1).arg(problem);
            return false;
        }
        // Appends to whatever `endpoints` already holds; lines before a bad one remain appended
        // when false is returned.
        endpoints.push_back(endpoint);
        any = true;
    }
    if (!any) {
        error = QStringLiteral("%1: no endpoint in the file").arg(path);
        return false;
    }
    return true;
}

// One value per endpoint, in order: endpoints {A capacity=3, B} give {3, 1}; a lone B with jobs 4
// gives {4}.
std::vector<int> effectiveCapacities(const std::vector<Endpoint>& endpoints, int jobs) {
    std::vector<int> capacities;
    for (const Endpoint& endpoint : endpoints)
        capacities.push_back(endpoint.capacity != 0  ? endpoint.capacity
                             : endpoints.size() == 1 ? jobs
                                                     : 1);
    return capacities;
}

}  // namespace player
