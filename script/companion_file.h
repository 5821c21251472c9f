#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The companion file that the script maker writes beside a script
// ("dat/name.ini.json"): what a script line cannot hold. Per operation line,
// the value that the user typed (a password's only when the user asked for
// it) and the codes that find the line's element, best first, each proven
// by the lookup rulebook when it was recorded. UTF-8 JSON; the format is in
// docs/companion-file.md. No widgets here.
namespace script {

struct Alternative {
    std::string code;
    std::int32_t codeKind = 0;
};

struct CompanionLine {
    int lineNumber = 0;  // 1-based, in the script file
    std::string kind;    // the line's fields, to tell a line that was edited since
    std::string code;
    std::string codeKind;
    std::optional<std::string> value;  // what the user typed; nothing: not kept
    bool password = false;             // a password field (its value kept only when asked)
    std::vector<Alternative> alternatives;
};

// The file's bytes for the lines of the script `scriptName` (the file name,
// as "name.ini").
QByteArray encodeCompanion(const QString& scriptName, std::span<const CompanionLine> lines);

// Reads a companion file's bytes back. Members it does not know are
// ignored, and so is an entry without a line number; bytes that are not
// such a file give nothing and `error` says why.
std::optional<std::vector<CompanionLine>> decodeCompanion(const QByteArray& bytes, QString* error);

// Where the companion of the script file at `scriptPath` goes.
QString companionPath(const QString& scriptPath);

}  // namespace script
