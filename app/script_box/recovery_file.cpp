#include "app/script_box/recovery_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "app/script_box/script_directory.h"

namespace app {

namespace {

// More programs than anyone runs at once; a bound so that a folder of
// unreadable locks cannot keep the start busy.
constexpr int kSlots = 64;

QString slotName(int slot, const char* extension) {
    return QStringLiteral("script-box-%1.%2").arg(slot).arg(QLatin1String(extension));
}

}  // namespace

RecoveryFile::RecoveryFile(QString path, std::unique_ptr<QLockFile> lock)
    : path_(std::move(path)), lock_(std::move(lock)) {}

std::unique_ptr<RecoveryFile> RecoveryFile::claim(const QString& folder, QString* error) {
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("."))) {
        if (error) *error = QStringLiteral("cannot create %1").arg(folder);
        return nullptr;
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        auto lock = std::make_unique<QLockFile>(dir.filePath(slotName(slot, "lock")));
        // A slot is free when its program has ended, however long ago it
        // started: never take a running program's lock for a stale one.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            return std::unique_ptr<RecoveryFile>(
                new RecoveryFile(dir.filePath(slotName(slot, "txt")), std::move(lock)));
        }
        if (lock->error() == QLockFile::PermissionError ||
            lock->error() == QLockFile::UnknownError) {
            if (error) *error = QStringLiteral("cannot lock %1").arg(lock->fileName());
            return nullptr;
        }
    }
    if (error) *error = QStringLiteral("all %1 slots in %2 are in use").arg(kSlots).arg(folder);
    return nullptr;
}

std::optional<std::string> RecoveryFile::leftText() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return std::nullopt;
    return bytes.toStdString();
}

bool RecoveryFile::keep(std::string_view text, QString* error) {
    if (text.empty()) return clear(error);
    QSaveFile file(path_);
    const auto size = qint64(text.size());
    if (file.open(QIODevice::WriteOnly) && file.write(text.data(), size) == size && file.commit())
        return true;
    if (error) *error = file.errorString();
    return false;
}

bool RecoveryFile::clear(QString* error) {
    QFile file(path_);
    if (!file.exists() || file.remove()) return true;
    if (error) *error = file.errorString();
    return false;
}

QString defaultRecoveryFolder() {
    return QDir(userDataHome()).filePath(QStringLiteral("scriptmaker/unsaved"));
}

}  // namespace app
