/*
 * Defines the header's four categories; each stays off below warnings until logging rules enable
 * it.
 */
#include "app/window/app_logging.h"

namespace app {

Q_LOGGING_CATEGORY(pickerLog, "scriptmaker.app.picker", QtWarningMsg)
Q_LOGGING_CATEGORY(testLog, "scriptmaker.app.test", QtWarningMsg)
Q_LOGGING_CATEGORY(recorderLog, "scriptmaker.app.recorder", QtWarningMsg)
Q_LOGGING_CATEGORY(playerLog, "scriptmaker.app.player", QtWarningMsg)

}  // namespace app
