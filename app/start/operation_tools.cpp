/*
 * Attaches the page-operation tools to the main window just once: the element picker, the recorder
 * and the playback. It also wires the test button to runOperationTest. elementPickerOf finds the
 * installed picker among the window's direct children.
 */
#include "app/start/operation_tools.h"

#include <QPushButton>

#include "app/operation_test/operation_runner.h"
#include "app/picker/element_picker.h"
#include "app/playback/script_playback.h"
#include "app/recorder/recorder.h"
#include "app/window/form_controls.h"
#include "app/window/main_window.h"
#include "widget_windows/widget_window_system.h"

namespace app {

void installOperationTools(MainWindow& window) {
    // A picker already present marks a finished install, so a second call returns before
    // registering the view again or creating a second set.
    if (elementPickerOf(window) != nullptr) return;
    platform::registerBrowserView(window.browser());
    new ElementPicker(window);
    new Recorder(window);
    new ScriptPlayback(window);
    // Nothing is connected when that control is not a QPushButton. Passing &window as the context
    // ends the connection with the window.
    if (auto* button = qobject_cast<QPushButton*>(window.control(controls::kTestButton))) {
        QObject::connect(button, &QPushButton::clicked, &window,
                         [&window] { runOperationTest(window); });
    }
}

ElementPicker* elementPickerOf(const MainWindow& window) {
    // Only direct children of the window are searched, not deeper descendants.
    return window.findChild<ElementPicker*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace app
