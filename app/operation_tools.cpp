/*
 * Sets a main window up once with the element picker, recorder and script playback, and connects
 * its test button to the operation test.
 */
#include "app/operation_tools.h"

#include <QPushButton>

#include "app/element_picker.h"
#include "app/form_controls.h"
#include "app/main_window.h"
#include "app/operation_runner.h"
#include "app/recorder.h"
#include "app/script_playback.h"
#include "widget_windows/widget_window_system.h"

namespace app {

void installOperationTools(MainWindow& window) {
    // The picker, a direct child of the window, marks it as set up, so a repeated call changes
    // nothing.
    if (elementPickerOf(window) != nullptr) return;
    platform::registerBrowserView(window.browser());
    new ElementPicker(window);
    new Recorder(window);
    new ScriptPlayback(window);
    if (auto* button = qobject_cast<QPushButton*>(window.control(controls::kTestButton))) {
        QObject::connect(button, &QPushButton::clicked, &window,
                         [&window] { runOperationTest(window); });
    }
}

ElementPicker* elementPickerOf(const MainWindow& window) {
    return window.findChild<ElementPicker*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace app
