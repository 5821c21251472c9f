#pragma once

#include <QLoggingCategory>

#include "automation/remote_object.h"

namespace cdp {

// Why protocol calls fail, and the traffic itself: the library's public
// operations fail quietly with empty values, and this is where the reason
// goes. Silent by default; QT_LOGGING_RULES="pageautomation.protocol.info=true"
// shows every failure with its cause, "pageautomation.protocol.debug=true" adds
// every command sent and every message received.
Q_DECLARE_LOGGING_CATEGORY(protocolLog)

}  // namespace cdp
