/*
 * Reads a whole file as UTF-8; one that cannot open gives empty text.
 */
#include "automation/resource_text.h"

#include <QFile>

namespace automation {

QString resourceText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace automation
