/*
 * Turns companion lines into indented JSON and back. encodeCompanion wraps the lines in a root
 * object naming the format, version 1 and the script. decodeCompanion rejects bytes whose root
 * lacks that format name, that version or a "lines" array. Inside the list it drops unusable
 * entries and alternatives one by one instead of failing the file.
 */
#include "script/companion_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace script {

namespace {

// Builds the QString from the byte count rather than a terminator, so every byte of the UTF-8
// string is taken.
QString text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

}  // namespace

QByteArray encodeCompanion(const QString& scriptName, std::span<const CompanionLine> lines) {
    QJsonArray entries;
    for (const CompanionLine& line : lines) {
        QJsonObject entry;
        entry.insert(QStringLiteral("line"), line.lineNumber);
        entry.insert(QStringLiteral("kind"), text(line.kind));
        entry.insert(QStringLiteral("code"), text(line.code));
        entry.insert(QStringLiteral("codeKind"), text(line.codeKind));
        // A line with no kept value writes no "value" member. A false password flag is left out
        // too, and decoding reads a missing flag back as false.
        if (line.value) entry.insert(QStringLiteral("value"), text(*line.value));
        if (line.password) entry.insert(QStringLiteral("password"), true);
        QJsonArray alternatives;
        for (const Alternative& alternative : line.alternatives) {
            QJsonObject item;
            item.insert(QStringLiteral("code"), text(alternative.code));
            // The alternative's code kind goes out as a JSON number, while the line's own codeKind
            // goes out as the text it holds.
            item.insert(QStringLiteral("codeKind"), alternative.codeKind);
            alternatives.append(item);
        }
        entry.insert(QStringLiteral("alternatives"), alternatives);
        entries.append(entry);
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), QStringLiteral("scriptmaker-companion"));
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("script"), scriptName);
    root.insert(QStringLiteral("lines"), entries);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<std::vector<CompanionLine>> decodeCompanion(const QByteArray& bytes, QString* error) {
    // `error` may be null; the reason is then dropped and only the empty optional tells the
    // caller.
    const auto fail = [&](const QString& why) -> std::optional<std::vector<CompanionLine>> {
        if (error) *error = why;
        return std::nullopt;
    };
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsed);
    if (parsed.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON (%1 at byte %2)")
                        .arg(parsed.errorString())
                        .arg(parsed.offset));
    // A JSON array also parses without error; object() then gives an empty object, and the
    // isObject check rejects it.
    const QJsonObject root = document.object();
    if (!document.isObject() ||
        root.value(QStringLiteral("format")).toString() != QStringLiteral("scriptmaker-companion"))
        return fail(
            QStringLiteral("not a companion file (no \"format\": "
                           "\"scriptmaker-companion\")"));
    // A missing or non-numeric version reads as -1, so the message says "version -1 is not known".
    const int version = root.value(QStringLiteral("version")).toInt(-1);
    if (version != 1) return fail(QStringLiteral("version %1 is not known").arg(version));
    const QJsonValue lines = root.value(QStringLiteral("lines"));
    if (!lines.isArray()) return fail(QStringLiteral("\"lines\" is not a list"));
    std::vector<CompanionLine> read;
    for (const QJsonValue& item : lines.toArray()) {
        const QJsonObject entry = item.toObject();
        CompanionLine line;
        line.lineNumber = entry.value(QStringLiteral("line")).toInt(0);
        // An item that is not an object, or whose line is missing, zero or negative, is skipped;
        // the other entries still load.
        if (line.lineNumber <= 0) continue;
        line.kind = entry.value(QStringLiteral("kind")).toString().toStdString();
        line.code = entry.value(QStringLiteral("code")).toString().toStdString();
        line.codeKind = entry.value(QStringLiteral("codeKind")).toString().toStdString();
        const QJsonValue value = entry.value(QStringLiteral("value"));
        if (value.isString()) line.value = value.toString().toStdString();
        line.password = entry.value(QStringLiteral("password")).toBool(false);
        for (const QJsonValue& candidate : entry.value(QStringLiteral("alternatives")).toArray()) {
            const QJsonObject alternative = candidate.toObject();
            const QJsonValue code = alternative.value(QStringLiteral("code"));
            const QJsonValue codeKind = alternative.value(QStringLiteral("codeKind"));
            // Both {"code": "", "codeKind": 2} and {"code": "#a", "codeKind": "2"} are dropped;
            // only a non-empty string code with a numeric kind is kept.
            if (!code.isString() || code.toString().isEmpty() || !codeKind.isDouble()) continue;
            line.alternatives.push_back({code.toString().toStdString(), codeKind.toInt()});
        }
        read.push_back(std::move(line));
    }
    return read;
}

// Appends to the whole path: "dat/name.ini" gives "dat/name.ini.json".
QString companionPath(const QString& scriptPath) { return scriptPath + QStringLiteral(".json"); }

}  // namespace script
