#include "cdp/protocol_log.h"

namespace cdp {

// Warnings and above only by default: the library logs failures as info and
// traffic as debug, so nothing shows unless asked for.
Q_LOGGING_CATEGORY(protocolLog, "pageautomation.protocol", QtWarningMsg)

}  // namespace cdp
