/*
 * Parses endpoint addresses with optional capacities, either from one --connect value or from an
 * endpoints file, and settles how many scripts each endpoint takes. readEndpointsFile hands each
 * useful line to parseEndpoint and puts the file name and line number before its message.
 * effectiveCapacities fills in the capacities that were not given.
 */
#include "scriptplayer/endpoints.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace scriptplayer {

namespace {

constexpr int kMostCapacity = 64;

}  // namespace

automation::Result<Endpoint> parseEndpoint(const QString& text) {
    const auto bad = [](const QString& why) {
        return automation::Status(automation::Failure::BadArgument, why);
    };
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Trims, then splits on any run of white space, so spaces and tabs between words read alike.
    // The first word is the address.
    const QStringList words = text.trimmed().split(space, Qt::SkipEmptyParts);
    if (words.isEmpty()) return bad(QStringLiteral("no endpoint address"));
    // StrictMode makes QUrl reject a malformed address instead of repairing it.
    const QUrl url(words[0], QUrl::StrictMode);
    static const QStringList schemes{"http", "https", "ws", "wss"};
    if (!url.isValid() || !schemes.contains(url.scheme()) || url.host().isEmpty())
        return bad(
            QStringLiteral("not an endpoint address: give http://HOST:PORT or ws://HOST:PORT/..."));
    // Capacity stays 0 until a capacity word sets it, and 0 also shows that none has been read
    // yet.
    Endpoint endpoint{words[0], 0};
    for (qsizetype index = 1; index < words.size(); ++index) {
        const QString& word = words[index];
        // Each further word must be "capacity=", and only one may appear: in "URL capacity=2
        // capacity=3", the second finds the capacity already set and fails.
        if (!word.startsWith(QLatin1String("capacity=")) || endpoint.capacity != 0)
            return bad(
                QStringLiteral("unexpected '%1' after the address: give URL capacity=N").arg(word));
        bool ok = false;
        // mid(9) drops the nine characters of "capacity=". "capacity=0" and "capacity=65" fail the
        // range check, and "capacity=x" fails toInt.
        endpoint.capacity = word.mid(9).toInt(&ok);
        if (!ok || endpoint.capacity < 1 || endpoint.capacity > kMostCapacity)
            return bad(QStringLiteral("invalid '%1': the capacity is 1 to %2")
                           .arg(word)
                           .arg(kMostCapacity));
    }
    return endpoint;
}

automation::Result<std::vector<Endpoint>> readEndpointsFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return automation::Status(
            automation::Failure::FileError,
            QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // Splits on "\n" only; trimmed() later drops the "\r" of CRLF line ends. index + 1 becomes the
    // line number in messages, counting from 1.
    const QList<QByteArray> lines = file.readAll().split('\n');
    std::vector<Endpoint> endpoints;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString line = QString::fromUtf8(lines[index]).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        auto endpoint = parseEndpoint(line);
        if (!endpoint.ok())
            return automation::Status(automation::Failure::BadArgument,
                                      QStringLiteral("%1:%2: %3")
                                          .arg(path)
                                          .arg(index + 1)
                                          .arg(endpoint.status().message()));
        endpoints.push_back(endpoint.value());
    }
    // A file holding only blank and "#" lines fails here, even though every line was accepted.
    if (endpoints.empty())
        return automation::Status(automation::Failure::BadArgument,
                                  QStringLiteral("%1: no endpoint in the file").arg(path));
    return endpoints;
}

std::vector<int> effectiveCapacities(const std::vector<Endpoint>& endpoints, int jobs) {
    std::vector<int> capacities;
    for (const Endpoint& endpoint : endpoints)
        capacities.push_back(endpoint.capacity != 0  ? endpoint.capacity
                             : endpoints.size() == 1 ? jobs
                                                     : 1);
    return capacities;
}

}  // namespace scriptplayer
