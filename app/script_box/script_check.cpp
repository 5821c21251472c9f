/*
 * Turns the problems the script reader reports into the program's own messages, one per line. A
 * problem with a line number gets a "第 n 行：" prefix. unplayableParagraph parses raw file bytes and
 * puts those lines under a heading, or gives the empty text when the reader found nothing.
 */
#include "app/script_box/script_check.h"

#include <QStringList>

#include "script/script_format.h"

namespace app {

namespace {

QString problemText(const script::Problem& problem) {
    using script::ProblemKind;
    switch (problem.kind) {
        case ProblemKind::NotGb18030:
            return QStringLiteral("不是 GB18030 文本");
        case ProblemKind::TooFewFields:
            return QStringLiteral("应当是“网页操作类|代码|代码种类|时间”四项，只有 %1 项")
                .arg(problem.detail);
        case ProblemKind::UnknownKind:
            return QStringLiteral(
                       "网页操作类“%"
                       "1”不认识（只有填表文本、填表标题、点击链接、点击按钮、执行脚本）")
                .arg(problem.detail);
        case ProblemKind::EmptyCode:
            return QStringLiteral("代码是空的");
        case ProblemKind::OperationFirst:
            return QStringLiteral("是网页操作，但第一行必须是网页地址");
        case ProblemKind::NoAddress:
            return QStringLiteral("脚本是空的，没有网页地址");
        case ProblemKind::FileUnreadable:
            return QStringLiteral("文件读不出来：%1").arg(problem.detail);
        // Other has no wording of its own and falls through to the reader's own message text.
        case ProblemKind::Other:
            break;
    }
    return problem.message;
}

}  // namespace

QString unplayableLines(const script::Script& script) {
    QStringList lines;
    for (const script::Problem& problem : script.problems) {
        // A lineNumber of zero or below marks a problem of the whole script, shown without the
        // prefix.
        lines << (problem.lineNumber > 0 ? QStringLiteral("第 %1 行：%2")
                                               .arg(problem.lineNumber)
                                               .arg(problemText(problem))
                                         : problemText(problem));
    }
    return lines.join(QLatin1Char('\n'));
}

QString unplayableParagraph(const QByteArray& bytes) {
    const QString lines = unplayableLines(script::parseScript(bytes));
    // Tested before the heading is added, so a playable script adds nothing to the caller's
    // message.
    if (lines.isEmpty()) return {};
    return QStringLiteral("\n\n播放器不会播放这个脚本：\n") + lines;
}

}  // namespace app
