// The script reader on any bytes (GB18030 or not, NUL, CR without LF, long
// lines, many "|"): it never crashes; every refusal names a line of the file
// (only "no page address" concerns the whole file); no line is dropped
// unsaid, and what a line is read as is exactly its bytes. The same bytes,
// taken as the fields of script lines, are composed as the script maker does
// and must read back to the same steps.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "text/code_page.h"
#include "script/script_format.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

constexpr script::Kind kKinds[] = {script::Kind::FillText, script::Kind::FillTitle,
                                   script::Kind::ClickLink, script::Kind::ClickButton,
                                   script::Kind::RunScript};

// The bytes of line `number` (1-based) without its line break.
QByteArray lineBytes(const QList<QByteArray>& lines, int number) {
    QByteArray raw = lines.at(number - 1);
    if (raw.endsWith('\r')) raw.chop(1);
    return raw;
}

void checkReading(const QByteArray& bytes) {
    const script::Script read = script::parseScript(bytes);
    const QList<QByteArray> lines = bytes.split('\n');
    const int lineCount = int(lines.size());

    // Refusals: each names a line, in line order; line 0 only for a file
    // without an address.
    int previous = 0;
    for (const script::Problem& problem : read.problems) {
        check(!problem.message.isEmpty());
        if (problem.lineNumber == 0) {
            check(read.addressLine == 0 && problem.message.contains("no page address"));
        } else {
            check(problem.lineNumber >= 1 && problem.lineNumber <= lineCount);
            check(problem.lineNumber >= previous);
            previous = problem.lineNumber;
        }
    }
    check((read.addressLine == 0) ==
          (!read.problems.empty() && read.problems.back().lineNumber == 0));

    // The address is the text of its line, blanks around it removed.
    if (read.addressLine != 0) {
        check(read.addressLine <= lineCount);
        if (!read.address.empty())
            check(lineBytes(lines, read.addressLine).contains(script::encodeScript(read.address)));
    }

    // Steps: after the address, in line order, each exactly its line's bytes.
    std::vector<bool> accounted(std::size_t(lineCount) + 1, false);
    previous = read.addressLine;
    for (const script::Step& step : read.steps) {
        check(step.lineNumber > previous && step.lineNumber <= lineCount);
        previous = step.lineNumber;
        accounted[std::size_t(step.lineNumber)] = true;
        std::string composed =
            script::composeLine(step.kindText, step.code, step.codeKindText, step.secondsText);
        composed.resize(composed.size() - 2);  // the CR LF
        check(script::encodeScript(composed) == lineBytes(lines, step.lineNumber));
        check(script::kindText(step.kind) == step.kindText);
    }

    // Nothing dropped unsaid: every line after the address that is not
    // blank is a step or has a problem.
    for (const script::Problem& problem : read.problems)
        if (problem.lineNumber > 0) accounted[std::size_t(problem.lineNumber)] = true;
    if (read.addressLine != 0) {
        for (int number = read.addressLine + 1; number <= lineCount; ++number) {
            if (accounted[std::size_t(number)]) continue;
            const std::string text =
                text::codePageToUtf8(lineBytes(lines, number).toStdString());
            check(QString::fromStdString(text).trimmed().isEmpty());
        }
    }
}

// The bytes as the fields of script lines: records split by U+001E, fields
// by U+001F; the first character of a record picks the kind. A script line
// cannot hold a line feed, and the code kind and seconds no "|": those are
// taken out, everything else is kept as it stands.
void checkRoundTrip(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    if (text.isEmpty()) return;
    struct Line {
        script::Kind kind;
        std::string code, codeKind, seconds;
    };
    std::vector<Line> lines;
    std::string composed = "http://a/\r\n";
    for (const QString& record : text.split(QChar(0x1e))) {
        const script::Kind kind = kKinds[record.isEmpty() ? 0 : record.at(0).unicode() % 5];
        QStringList fields = record.mid(1).split(QChar(0x1f));
        while (fields.size() < 3) fields.append(QString());
        for (QString& field : fields) field.remove(QChar('\n'));
        fields[1].remove(QChar('|'));
        fields[2].remove(QChar('|'));
        Line line{kind, fields[0].toStdString(), fields[1].toStdString(), fields[2].toStdString()};
        composed +=
            script::composeLine(script::kindText(kind), line.code, line.codeKind, line.seconds);
        lines.push_back(std::move(line));
    }
    const script::Script read = script::parseScript(script::encodeScript(composed));
    check(read.isPlayable());
    check(read.address == "http://a/");
    check(read.steps.size() == lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const script::Step& step = read.steps[i];
        check(step.lineNumber == int(i) + 2);
        check(step.kind == lines[i].kind);
        check(step.code == lines[i].code);
        check(step.codeKindText == lines[i].codeKind);
        check(step.secondsText == lines[i].seconds);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkReading(bytes);
    checkRoundTrip(bytes);
    return 0;
}
