#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QInputDialog;
class QWidget;

namespace app {

// Asks for a script's name: caption "请输入：", prompt "请输入脚本的保存的名称",
// one single-line field that starts empty, buttons "确认输入(&O)" (default,
// Enter) and "取消(&C)" (Esc). Modal for the program, centred over `parent`
// and kept above it (also while `parent` is always on top). Gives the text as
// typed, or the empty text when the dialog was cancelled or closed.
QString askScriptName(QWidget* parent);

// Asks which saved script to open: caption "打开脚本", a prompt that names
// the folder `folder`, a list of `names` (the first one chosen), buttons
// "打开(&O)" (Enter) and "取消(&C)" (Esc). Modal for the program like the
// name dialog, and answered by the same stand-in. Gives the chosen name, or
// the empty text when cancelled.
QString askScriptToOpen(QWidget* parent, const QStringList& names, const QString& folder);

// A stand-in for the user, for tests: while one is set, either dialog builds
// its dialog as always and hands it to the stand-in instead of running it.
// The stand-in returns what exec() would (QDialog::Accepted with the name in
// the dialog's text value, or QDialog::Rejected); it may also run the dialog
// itself. An empty function removes it.
using NameDialogAnswer = std::function<int(QInputDialog& dialog)>;
void setNameDialogAnswer(NameDialogAnswer answer);

}  // namespace app
