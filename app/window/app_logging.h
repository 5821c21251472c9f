#pragma once

#include <QLoggingCategory>

// The app's logging categories, silent by default and switched on with
// QT_LOGGING_RULES (for example "scriptmaker.app.*=true"): each says why a
// pick, a test or a played script came back empty, which the window itself
// does not.
namespace app {

Q_DECLARE_LOGGING_CATEGORY(pickerLog)    // "scriptmaker.app.picker"
Q_DECLARE_LOGGING_CATEGORY(testLog)      // "scriptmaker.app.test"
Q_DECLARE_LOGGING_CATEGORY(recorderLog)  // "scriptmaker.app.recorder"
Q_DECLARE_LOGGING_CATEGORY(playerLog)    // "scriptmaker.app.player"

}  // namespace app
