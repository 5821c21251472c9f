/*
 * Appends two system-random 64-bit values, in hex, to a prefix.
 */
#include "automation/random_name.h"

#include <QRandomGenerator>

namespace automation {

QString randomName(const QString& prefix) {
    QRandomGenerator* random = QRandomGenerator::system();
    // Zero-padding to 16 digits each makes every suffix exactly 32 characters.
    return prefix + QStringLiteral("%1%2")
                        .arg(random->generate64(), 16, 16, QLatin1Char('0'))
                        .arg(random->generate64(), 16, 16, QLatin1Char('0'));
}

}  // namespace automation
