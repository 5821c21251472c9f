/*
 * Maps script names to paths under a relative "dat" folder and lists the saved ones, so everything
 * here depends on the current directory.
 */
#include "app/script_box/script_file.h"

#include <QDir>

namespace app {

namespace {

constexpr auto kExtension = ".ini";

}  // namespace

QString scriptPath(const QString& name) {
    return QStringLiteral("dat/") + name + QLatin1String(kExtension);
}

bool isUsableScriptName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

QStringList savedScriptNames() {
    const QStringList files =
        QDir(QStringLiteral("dat"))
            .entryList({QStringLiteral("*") + QLatin1String(kExtension)},
                       QDir::Files | QDir::Readable | QDir::Hidden, QDir::Name);
    QStringList names;
    for (const QString& file : files) {
        // Removes the ".ini" that the name filter guaranteed, so "login.ini" gives "login". Hidden
        // files are listed too, so ".x.ini" gives ".x".
        const QString name = file.chopped(qsizetype(qstrlen(kExtension)));
        if (!name.isEmpty()) names << name;  // ".ini" alone names nothing
    }
    return names;
}

}  // namespace app
