/*
 * Reads the companion file that sits beside a script and keeps, by line number, the recorded value
 * and alternative codes of each entry whose kind, code and code kind still match that line of the
 * script. It then picks the text a fill line types: first from the play settings, then from the
 * companion. An empty companion, including one returned when no file exists, leaves fillValue to
 * the settings alone.
 */
#include "player/companion.h"

#include <QFile>
#include <QFileInfo>

namespace player {

automation::Result<Companion> readCompanion(const QString& path, const script::Script& script) {
    Companion companion;
    const QString companionPath = script::companionPath(path);
    // A missing companion file is not a failure: the empty companion is returned as a success.
    if (!QFileInfo::exists(companionPath)) return companion;
    QFile file(companionPath);
    if (!file.open(QIODevice::ReadOnly))
        return automation::Status(automation::Failure::FileError,
                                  QStringLiteral("%1: cannot read the companion: %2; the script "
                                                 "plays as its lines say")
                                      .arg(companionPath, file.errorString()));
    QString error;
    const auto lines = script::decodeCompanion(file.readAll(), &error);
    if (!lines)
        return automation::Status(automation::Failure::BadReply,
                                  QStringLiteral("%1: companion not used: %2; the script plays as "
                                                 "its lines say")
                                      .arg(companionPath, error));
    for (const script::CompanionLine& entry : *lines) {
        for (const script::Step& step : script.steps) {
            if (step.lineNumber != entry.lineNumber) continue;
            if (step.kindText != entry.kind || step.code != entry.code ||
                step.codeKindText != entry.codeKind)
                break;
            companion.lines[step.lineNumber] = {entry.value, entry.alternatives};
            break;
        }
    }
    return companion;
}

std::optional<std::string> fillValue(const script::Step& step, const PlaySettings& settings,
                                     const Companion& companion) {
    // A value given for this exact line wins over the text or title given for its kind, which wins
    // over the companion.
    if (const auto given = settings.values.find(step.lineNumber); given != settings.values.end())
        return given->second;
    // Any kind other than FillText takes the title.
    const auto& typed = step.kind == script::Kind::FillText ? settings.text : settings.title;
    if (typed) return typed;
    if (const LineExtras* extras = companion.find(step.lineNumber)) return extras->value;
    return std::nullopt;
}

}  // namespace player
