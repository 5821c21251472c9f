#include "page/compatibility_layer.h"

#include "automation/resource_text.h"

namespace page {

const QString& compatibilityLayerSource() {
    // Compiled in as a resource of this library, so it cannot be missing at
    // run time; it is read once.
    static const QString source = automation::resourceText(QStringLiteral(":/page/compat.js"));
    return source;
}

}  // namespace page
