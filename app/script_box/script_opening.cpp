// Ctrl+O (openScript, declared in script_handlers.h).
#include <QFile>
#include <QFileInfo>

#include "app/script_box/name_dialog.h"
#include "app/script_box/script_check.h"
#include "app/script_box/script_file.h"
#include "app/script_box/script_handlers.h"
#include "app/window/form_controls.h"
#include "app/window/form_service.h"
#include "app/window/message_box.h"
#include "script/script_format.h"

namespace app {

void openScript(FormService& window) {
    const QString folder = QFileInfo(QStringLiteral("dat")).absoluteFilePath();
    const QStringList names = savedScriptNames();
    if (names.isEmpty()) {
        window.showMessage(
            QStringLiteral("没有可以打开的脚本：%1 里没有 .ini 文件").arg(folder).toStdString());
        return;
    }
    const QString name = askScriptToOpen(&window.formWidget(), names, folder);
    if (name.isEmpty()) return;
    const QString shownPath = QFileInfo(scriptPath(name)).absoluteFilePath();
    if (window.hasUnsavedScript() &&
        !askYesOrNo(QStringLiteral("脚本框里的脚本还没有保存，打开 %1 会替换它。\n要打开吗？")
                        .arg(shownPath),
                    YesOrNo::No))
        return;
    QFile file(scriptPath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        window.showMessage((QStringLiteral("脚本打开失败：") + shownPath + QStringLiteral("\n") +
                            file.errorString())
                               .toStdString());
        return;
    }
    const QByteArray bytes = file.readAll();
    window.setControlText(controls::kScriptBox, script::decodeScript(bytes));
    // A file the box cannot hold as it is (LF line ends from an editor, bytes
    // that are not GB18030) would be saved back changed: its text counts as
    // unsaved then.
    if (script::encodeScript(window.controlText(controls::kScriptBox)) == bytes)
        window.markScriptBoxStored();
    const QString unplayable = unplayableParagraph(bytes);
    if (!unplayable.isEmpty())
        window.showMessage((QStringLiteral("已打开：") + shownPath + unplayable).toStdString());
}

}  // namespace app
