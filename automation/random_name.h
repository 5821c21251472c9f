#pragma once

#include <QString>

namespace automation {

// A name that no page can guess: `prefix` and 128 random bits in hex. What
// the library and the app keep in a page's globals (the binder, the view's
// handle table, the picker's marks) lives under such names, one per process.
QString randomName(const QString& prefix);

}  // namespace automation
