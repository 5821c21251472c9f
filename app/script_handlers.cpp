/*
 * Handlers for a MainWindow. compose appends a line built from the kind list and three fields.
 * save asks for a name, checks it, then writes the encoded script box to "dat/<name>.ini".
 * openAddress loads the address field's text.
 */
#include "app/script_handlers.h"

#include <QFileInfo>
#include <QUrl>
#include <QWebEngineView>
#include <string>

#include "app/form_controls.h"
#include "app/main_window.h"
#include "app/name_dialog.h"
#include "app/script_file.h"
#include "script/script_format.h"

namespace app {

void composeScriptLine(MainWindow& window) {
    const std::string kind =
        window.comboItemText(controls::kKindList, window.comboSelection(controls::kKindList));
    const std::string code = window.controlText(controls::kCodeField);
    const std::string codeKind = window.controlText(controls::kCodeKindField);
    const std::string seconds = window.controlText(controls::kSecondsField);
    window.appendControlText(controls::kScriptBox,
                             script::composeLine(kind, code, codeKind, seconds));
}

void saveScript(MainWindow& window) {
    const QString name = askScriptName(&window);
    // An empty answer comes from both a cancelled dialog and a blank name, and both get this
    // message.
    if (name.isEmpty()) {
        window.showMessage("脚本的保存的名称你还没有输入");
        return;
    }
    // Checked only after the empty test, so each case keeps its own message.
    if (!isUsableScriptName(name)) {
        const QString text =
            QStringLiteral("脚本的名称不能用作文件名（不能含有“/”，也不能是“.”或“..”）：") + name;
        window.showMessage(text.toStdString());
        return;
    }
    const QString path = scriptPath(name);
    // The box text is encoded before writing, so the file holds the encoded bytes, not the box's
    // std::string as it stands.
    const QByteArray bytes = script::encodeScript(window.controlText(controls::kScriptBox));
    const auto written = script::writeScriptFile(path, bytes);
    if (!written.ok()) {
        // The shown path is absolute, resolved against the current directory.
        const QString text = QStringLiteral("脚本保存失败：") + QFileInfo(path).absoluteFilePath() +
                             QStringLiteral("\n") + written.detail();
        window.showMessage(text.toStdString());
        return;
    }
    // Always-on-top is turned off only while the message shows, and is set again afterwards
    // whatever it was before.
    window.setAlwaysOnTop(false);
    window.showMessage("保存成功");
    window.setAlwaysOnTop(true);
}

void openAddress(MainWindow& window) {
    const QString address = QString::fromStdString(window.controlText(controls::kAddressField));
    // fromUserInput completes a text without a scheme, such as example.com, to an http address.
    window.browser()->load(QUrl::fromUserInput(address));
}

}  // namespace app
