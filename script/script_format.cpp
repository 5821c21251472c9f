/*
 * Reads and writes GB18030 script files. parseScript cuts the bytes at LF, decodes each line on
 * its own and takes the first non-empty line as the address. Every later non-empty line goes to
 * parseStep, which adds a Step, a Problem or both; no problem stops the reading. composeLine,
 * encodeScript and writeScriptFile go the other way, and kindFromText and kindText share the
 * kKinds table.
 */
#include "script/script_format.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <array>

#include "text/code_page.h"
#include "text/text_rules.h"

namespace script {

namespace {

struct KindRow {
    std::string_view text;
    Kind kind;
};

// Each of the five Kind enumerators has a row here, so kindText finds every Kind and kindFromText
// knows exactly these five texts.
constexpr std::array<KindRow, 5> kKinds{{
    {kFillText, Kind::FillText},
    {kFillTitle, Kind::FillTitle},
    {kClickLink, Kind::ClickLink},
    {kClickButton, Kind::ClickButton},
    {kRunScript, Kind::RunScript},
}};

constexpr std::size_t kMinimumFields = 4;

bool isBlank(const QString& line) { return line.trimmed().isEmpty(); }

// The text of one line, or nothing when its bytes are not GB18030. A line
// never holds a LF, and no GB18030 character has a LF or CR byte, so lines
// can be cut before decoding.
bool decodeLine(const QByteArray& bytes, QString& text) {
    // A fresh stateless decoder per line keeps an error in one line from carrying into the next,
    // so hasError speaks for this line only.
    QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Whether a line starts as an operation does ("点击按钮|..."): the first
// field is a known kind. No address looks like that.
bool looksLikeOperation(const QString& line) {
    const QString trimmed = line.trimmed();
    const qsizetype bar = trimmed.indexOf(QLatin1Char('|'));
    Kind kind = Kind::FillText;
    // bar > 0 demands a non-empty field before the bar; the Kind written into here is not used.
    return bar > 0 && kindFromText(trimmed.left(bar).toStdString(), kind);
}

void parseStep(int lineNumber, const QString& line, Script& script) {
    const std::string text = line.toStdString();
    std::vector<std::string_view> fields;
    std::string_view rest = text;
    // Splits on every bar, so "a|b|" gives three fields with an empty last one, and a line without
    // a bar gives one field.
    for (;;) {
        const std::size_t bar = rest.find('|');
        fields.push_back(rest.substr(0, bar));
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    if (fields.size() < kMinimumFields) {
        // "点击按钮|x|1" has three fields, so the message ends "found 3 fields" and the detail is "3".
        script.problems.push_back(
            {lineNumber,
             QStringLiteral("expected kind|code|code kind|seconds, found %1 field%2")
                 .arg(fields.size())
                 .arg(fields.size() == 1 ? "" : "s"),
             ProblemKind::TooFewFields, QString::number(fields.size())});
        return;
    }
    Step step;
    step.lineNumber = lineNumber;
    step.kindText = std::string(fields.front());
    if (!kindFromText(step.kindText, step.kind)) {
        script.problems.push_back(
            {lineNumber,
             QStringLiteral("unknown kind \"%1\" (known: 填表文本, 填表标题, 点击链接, "
                            "点击按钮, 执行脚本)")
                 .arg(fromUtf8(step.kindText)),
             ProblemKind::UnknownKind, fromUtf8(step.kindText)});
        return;
    }
    step.secondsText = std::string(fields.back());
    step.codeKindText = std::string(fields[fields.size() - 2]);
    // The code is everything between the kind and the code kind, so a code
    // with "|" in it (a script with "||") comes back whole.
    const std::size_t codeStart = step.kindText.size() + 1;
    // Offsets are UTF-8 bytes. For "点击按钮|a||b|1|3" (21 bytes) the kind takes 12, so codeStart is
    // 13. codeEnd is 21 less one byte each for the seconds, its bar, the code kind and its bar:
    // 17. The code is "a||b".
    const std::size_t codeEnd =
        text.size() - step.secondsText.size() - 1 - step.codeKindText.size() - 1;
    step.code = text.substr(codeStart, codeEnd - codeStart);
    // Nothing to find or to run: such a line (确  定 with an empty code field)
    // can only fail when played.
    if (step.code.empty())
        script.problems.push_back(
            {lineNumber, QStringLiteral("the code is empty"), ProblemKind::EmptyCode, {}});
    step.codeKind = text::toInteger(step.codeKindText);
    step.seconds = text::toInteger(step.secondsText);
    script.steps.push_back(std::move(step));
}

}  // namespace

std::string composeLine(std::string_view kind, std::string_view code, std::string_view codeKind,
                        std::string_view seconds) {
    std::string line;
    // The extra 5 bytes are the three bars and CR LF, so the line is built without growing the
    // string again.
    line.reserve(kind.size() + code.size() + codeKind.size() + seconds.size() + 5);
    line.append(kind).append("|").append(code).append("|").append(codeKind).append("|");
    line.append(seconds).append("\r\n");
    return line;
}

QByteArray encodeScript(std::string_view text) {
    return QByteArray::fromStdString(text::utf8ToCodePage(text));
}

std::string decodeScript(const QByteArray& bytes) {
    return text::codePageToUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

FileStatus writeScriptFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // The steps short-circuit: a failed open or a short write never reaches commit. QSaveFile then
    // discards its temporary file, and the file under the name stays as it was.
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (written) return {true, {}};
    return {false, file.errorString()};
}

bool kindFromText(std::string_view text, Kind& kind) {
    for (const KindRow& row : kKinds) {
        if (text::equalBytes(text, row.text)) {
            kind = row.kind;
            return true;
        }
    }
    return false;
}

std::string_view kindText(Kind kind) {
    for (const KindRow& row : kKinds)
        if (row.kind == kind) return row.text;
    return {};
}

Script parseScript(const QByteArray& bytes) {
    Script script;
    bool firstLineSeen = false;  // the first non-empty line, the address's place
    // A final LF yields one more empty element, which the blank check skips; the list index plus
    // one is the line number in the file.
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int lineNumber = int(index) + 1;
        QByteArray raw = lines[index];
        if (raw.endsWith('\r')) raw.chop(1);
        QString line;
        // A line that fails to decode is reported but never parsed, since its fields cannot be
        // read.
        if (!decodeLine(raw, line)) {
            script.problems.push_back({lineNumber,
                                       QStringLiteral("the line is not valid GB18030 text"),
                                       ProblemKind::NotGb18030,
                                       {}});
            // It still takes its place: the line after it is not the address.
            if (!firstLineSeen) script.addressLine = lineNumber;
            firstLineSeen = true;
            continue;
        }
        if (isBlank(line)) continue;
        if (!firstLineSeen) {
            firstLineSeen = true;
            // The line is reported and still parsed as a step; addressLine stays 0, so the script
            // has no address.
            if (looksLikeOperation(line)) {
                script.problems.push_back(
                    {lineNumber,
                     QStringLiteral("line %1 is an operation; the first line must be the "
                                    "page's address")
                         .arg(lineNumber),
                     ProblemKind::OperationFirst,
                     {}});
                parseStep(lineNumber, line, script);
                continue;
            }
            script.addressLine = lineNumber;
            script.address = line.trimmed().toStdString();
            continue;
        }
        parseStep(lineNumber, line, script);
    }
    // Reached only when every line was blank: an undecodable line also sets firstLineSeen, so it
    // never adds this problem.
    if (!firstLineSeen)
        script.problems.push_back({0,
                                   QStringLiteral("no page address: the script is empty"),
                                   ProblemKind::NoAddress,
                                   {}});
    return script;
}

Script readScriptFile(const QString& path) {
    QFile file(path);
    // A missing file is told apart from other open failures, so its detail reads "no such file"
    // instead of the system's text.
    if (!file.exists()) {
        Script script;
        script.problems.push_back({0, QStringLiteral("no such file"), ProblemKind::FileUnreadable,
                                   QStringLiteral("no such file")});
        return script;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        Script script;
        script.problems.push_back({0, QStringLiteral("cannot read: %1").arg(file.errorString()),
                                   ProblemKind::FileUnreadable, file.errorString()});
        return script;
    }
    // An empty file reaches parseScript and comes back with the NoAddress problem.
    return parseScript(file.readAll());
}

}  // namespace script
