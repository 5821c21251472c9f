/*
 * Builds a script line from the form's fields into the script box, and loads the address field's
 * text into the browser, reading every control through the window's FormService.
 */
#include "app/script_box/script_handlers.h"

#include <QUrl>
#include <QWebEngineView>
#include <string>

#include "app/recorder/recorder.h"
#include "app/script_box/script_check.h"
#include "app/window/form_controls.h"
#include "app/window/form_service.h"
#include "script/script_format.h"

namespace app {

void composeScriptLine(FormService& window) {
    const std::string kind =
        window.comboItemText(controls::kKindList, window.comboSelection(controls::kKindList));
    const std::string code = window.controlText(controls::kCodeField);
    const std::string codeKind = window.controlText(controls::kCodeKindField);
    const std::string seconds = window.controlText(controls::kSecondsField);
    // Glued onto the address line the operation would spoil both lines.
    const std::string box = window.controlText(controls::kScriptBox);
    const std::string lineBreak = box.empty() || box.ends_with("\r\n") ? "" : "\r\n";
    window.appendControlText(controls::kScriptBox,
                             lineBreak + script::composeLine(kind, code, codeKind, seconds));
}

void openAddress(FormService& window) {
    const QString address = QString::fromStdString(window.controlText(controls::kAddressField));
    const QUrl url = QUrl::fromUserInput(address);
    // While recording, the address becomes a line that goes there.
    if (Recorder* recorder = recorderOf(window)) recorder->addressOpened(url);
    window.browser()->load(url);
}

}  // namespace app
