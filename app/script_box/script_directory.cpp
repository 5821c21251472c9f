/*
 * Chooses and enters the directory that holds the scripts' "dat" folder. That is the program's own
 * directory when "dat" there is a writable directory, else "scriptmaker" under the user's data
 * home. enterScriptHome creates "dat" before changing directory, so relative script paths resolve
 * once it returns true.
 */
#include "app/script_box/script_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace app {

namespace {

constexpr auto kScriptFolder = "dat";
constexpr auto kProgramFolder = "scriptmaker";

bool hasWritableScriptFolder(const QString& directory) {
    const QFileInfo folder(QDir(directory).filePath(kScriptFolder));
    return folder.isDir() && folder.isWritable();
}

}  // namespace

QString scriptHomeFor(const QString& programDirectory, const QString& dataHome) {
    if (hasWritableScriptFolder(programDirectory)) return QDir::cleanPath(programDirectory);
    return QDir::cleanPath(QDir(dataHome).filePath(kProgramFolder));
}

QString userDataHome() {
    const QString fromEnvironment = qEnvironmentVariable("XDG_DATA_HOME");
    // An empty or relative XDG_DATA_HOME is passed over for ~/.local/share.
    if (QDir::isAbsolutePath(fromEnvironment)) return fromEnvironment;
    return QDir::home().filePath(".local/share");
}

bool enterScriptHome(QString* error) {
    const QString home = scriptHomeFor(QCoreApplication::applicationDirPath(), userDataHome());
    // mkpath also creates a missing home, and succeeds when "dat" already exists.
    if (!QDir(home).mkpath(kScriptFolder)) {
        if (error) *error = QStringLiteral("cannot create %1/%2").arg(home, kScriptFolder);
        return false;
    }
    if (!QDir::setCurrent(home)) {
        if (error) *error = QStringLiteral("cannot enter %1").arg(home);
        return false;
    }
    return true;
}

}  // namespace app
