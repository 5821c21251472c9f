// "保存" (saveScript, declared in script_handlers.h).
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QWebEngineView>
#include <string>
#include <vector>

#include "app/recorder/recorder.h"
#include "app/script_box/name_dialog.h"
#include "app/script_box/script_check.h"
#include "app/script_box/script_file.h"
#include "app/script_box/script_handlers.h"
#include "app/window/form_controls.h"
#include "app/window/form_service.h"
#include "app/window/message_box.h"
#include "script/companion_file.h"
#include "script/script_format.h"

namespace app {

namespace {

bool startsWithOperation(const std::string& text) {
    const script::Script read = script::parseScript(script::encodeScript(text));
    for (const script::Problem& problem : read.problems)
        if (problem.kind == script::ProblemKind::OperationFirst) return true;
    return false;
}

// A script made with 确  定 alone has no address line, and the player cannot
// open its page: the page shown in the browser is most likely the one meant.
void offerShownAddress(FormService& window) {
    const std::string text = window.controlText(controls::kScriptBox);
    if (!startsWithOperation(text)) return;
    const QUrl shown = window.browser()->url();
    if (shown.isEmpty() || shown.scheme() == QLatin1String("about")) return;
    const QString address = shown.toString();
    const QString question = QStringLiteral(
                                 "脚本的第一行是网页操作，没有网页地址，播放时打不开网页。\n"
                                 "要把现在显示的网页的地址放在第一行吗？\n\n%1")
                                 .arg(address);
    if (askYesOrNo(question, YesOrNo::Yes))
        window.setControlText(controls::kScriptBox, address.toStdString() + "\r\n" + text);
}

// Beside the script, what its recorded lines cannot hold (values typed,
// alternative codes): script/companion_file.h. A password goes in only when
// the user says so. A script without recorded lines has no companion; an
// old one of the same name goes, as it would describe other lines. Returns
// the message's paragraph about it.
QString saveCompanion(FormService& window, const QString& scriptFilePath) {
    const QString path = script::companionPath(scriptFilePath);
    const Recorder* recorder = recorderOf(window);
    const std::string text = window.controlText(controls::kScriptBox);
    std::vector<script::CompanionLine> lines;
    if (recorder != nullptr) lines = recorder->companionLines(text, false);
    if (lines.empty()) {
        QFile::remove(path);
        return {};
    }
    if (recorder->recordedPassword(text) &&
        askYesOrNo(QStringLiteral("录制时在密码框里填写了密码。\n要把密码也保存在 %1 里吗？\n"
                                  "（不保存时，播放时再给出密码。）")
                       .arg(QFileInfo(path).fileName()),
                   YesOrNo::No))
        lines = recorder->companionLines(text, true);
    const script::FileStatus written = script::writeScriptFile(
        path, script::encodeCompanion(QFileInfo(scriptFilePath).fileName(), lines));
    const QString shown = QFileInfo(path).absoluteFilePath();
    if (!written.ok())
        return QStringLiteral("\n录制的值和备选代码没有保存：") + shown + QStringLiteral("\n") +
               written.detail();
    return QStringLiteral("\n录制的值和备选代码保存在：") + shown;
}

}  // namespace

void saveScript(FormService& window) {
    const QString name = askScriptName(&window.formWidget());
    if (name.isEmpty()) {
        window.showMessage("脚本的保存的名称你还没有输入");
        return;
    }
    if (!isUsableScriptName(name)) {
        const QString text =
            QStringLiteral("脚本的名称不能用作文件名（不能含有“/”，也不能是“.”或“..”）：") + name;
        window.showMessage(text.toStdString());
        return;
    }
    offerShownAddress(window);
    const QString path = scriptPath(name);
    const QString shownPath = QFileInfo(path).absoluteFilePath();
    if (QFileInfo(path).isFile() &&
        !askYesOrNo(QStringLiteral("%1 已经有了。\n要用脚本框里的脚本替换它吗？").arg(shownPath),
                    YesOrNo::No))
        return;
    const QByteArray bytes = script::encodeScript(window.controlText(controls::kScriptBox));
    const script::FileStatus written = script::writeScriptFile(path, bytes);
    if (!written.ok()) {
        const QString text =
            QStringLiteral("脚本保存失败：") + shownPath + QStringLiteral("\n") + written.detail();
        window.showMessage(text.toStdString());
        return;
    }
    window.markScriptBoxStored();
    const QString companion = saveCompanion(window, path);
    const QString message = QStringLiteral("保存成功\n脚本保存在：") + shownPath + companion +
                            unplayableParagraph(bytes);
    window.setAlwaysOnTop(false);
    window.showMessage(message.toStdString());
    window.setAlwaysOnTop(true);
}

}  // namespace app
