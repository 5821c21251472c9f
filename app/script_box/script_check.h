#pragma once

#include <QByteArray>
#include <QString>

namespace script {
struct Script;
}

namespace app {

// What keeps a script from playing, as the player's own reader finds it
// (script/script_format.h), told in the program's words: one line per
// problem, "第 2 行：…" (a problem of the whole script has no line number),
// in line order. Empty when the script will play.
QString unplayableLines(const script::Script& script);

// The paragraph that 保存 and Ctrl+O add to their message for a script
// file's bytes: a heading and unplayableLines, after a blank line; empty
// when the script will play.
QString unplayableParagraph(const QByteArray& bytes);

}  // namespace app
