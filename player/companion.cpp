#include "player/companion.h"

#include <QFile>
#include <QFileInfo>

namespace player {

CompanionRead readCompanion(const QString& path, const script::Script& script) {
    CompanionRead read;
    const QString companionPath = script::companionPath(path);
    if (!QFileInfo::exists(companionPath)) return read;
    QFile file(companionPath);
    if (!file.open(QIODevice::ReadOnly)) {
        read.problem = QStringLiteral(
                           "%1: cannot read the companion: %2; the script plays as "
                           "its lines say")
                           .arg(companionPath, file.errorString());
        return read;
    }
    QString error;
    const auto lines = script::decodeCompanion(file.readAll(), &error);
    if (!lines) {
        read.problem = QStringLiteral(
                           "%1: companion not used: %2; the script plays as its "
                           "lines say")
                           .arg(companionPath, error);
        return read;
    }
    for (const script::CompanionLine& entry : *lines) {
        for (const script::Step& step : script.steps) {
            if (step.lineNumber != entry.lineNumber) continue;
            if (step.kindText != entry.kind || step.code != entry.code ||
                step.codeKindText != entry.codeKind)
                break;
            read.companion.lines[step.lineNumber] = {entry.value, entry.alternatives};
            break;
        }
    }
    return read;
}

std::optional<std::string> fillValue(const script::Step& step, const Options& options,
                                     const Companion& companion) {
    if (const auto given = options.values.find(step.lineNumber); given != options.values.end())
        return given->second;
    const auto& typed = step.kind == script::Kind::FillText ? options.text : options.title;
    if (typed) return typed;
    if (const LineExtras* extras = companion.find(step.lineNumber)) return extras->value;
    return std::nullopt;
}

}  // namespace player
