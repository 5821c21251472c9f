#include "script/companion_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace script {

namespace {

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
        if (line.value) entry.insert(QStringLiteral("value"), text(*line.value));
        if (line.password) entry.insert(QStringLiteral("password"), true);
        QJsonArray alternatives;
        for (const Alternative& alternative : line.alternatives) {
            QJsonObject item;
            item.insert(QStringLiteral("code"), text(alternative.code));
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

QString companionPath(const QString& scriptPath) { return scriptPath + QStringLiteral(".json"); }

}  // namespace script
