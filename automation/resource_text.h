#pragma once

#include <QString>

namespace automation {

// The text of a resource compiled into the program (a script or a page in
// the Qt resource system, e.g. ":/automation/binder.js"), read as UTF-8.
// Empty when there is no such resource.
QString resourceText(const QString& path);

}  // namespace automation
