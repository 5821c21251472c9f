#include "app/start/script_box_tools.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "app/script_box/script_handlers.h"
#include "app/window/form_controls.h"
#include "app/window/main_window.h"

namespace app {

void installScriptBoxTools(MainWindow& window) {
    const auto onClick = [&window](const char* button, void (*handler)(FormService&)) {
        if (auto* push = qobject_cast<QPushButton*>(window.control(button)))
            QObject::connect(push, &QPushButton::clicked, &window,
                             [&window, handler] { handler(window); });
    };
    onClick(controls::kComposeButton, composeScriptLine);
    onClick(controls::kSaveButton, saveScript);
    onClick(controls::kOpenButton, openAddress);
    // Enter in the address box opens the address, as "打开" does.
    if (auto* address = qobject_cast<QLineEdit*>(window.control(controls::kAddressField)))
        QObject::connect(address, &QLineEdit::returnPressed, &window,
                         [&window] { openAddress(window); });
    // A saved script comes back by key alone: the form has no place for a
    // button of its own.
    auto* openShortcut = new QShortcut(QKeySequence::Open, &window);
    QObject::connect(openShortcut, &QShortcut::activated, &window,
                     [&window] { openScript(window); });
}

}  // namespace app
