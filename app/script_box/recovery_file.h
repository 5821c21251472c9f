#pragma once

#include <QLockFile>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// One running program's file for the script box's unsaved text, in a folder
// that every copy of the program shares (several may run at once).
//
// The folder holds numbered slots: "script-box-<n>.txt" with the text (UTF-8,
// exactly as the box gives it) and "script-box-<n>.lock", held while a
// program uses the slot. A program claims the lowest slot that no running
// program holds; a text found there was left by a program that has ended
// (closed with unsaved text, or killed), and is offered back once. So two
// programs never write into one file, and a text left by each of several
// programs is offered to as many later starts.
class RecoveryFile {
public:
    // The slot, or nothing (with `error` saying why) when the folder cannot
    // be made or every slot is held.
    static std::unique_ptr<RecoveryFile> claim(const QString& folder, QString* error = nullptr);

    // The text a program that has ended left in this slot; nothing when it
    // left none, or when the file cannot be read.
    std::optional<std::string> leftText() const;

    // Makes the file hold `text`, replacing it whole (a failed write leaves
    // the previous text); an empty text removes the file. False, with
    // `error` saying why, when that failed.
    bool keep(std::string_view text, QString* error = nullptr);

    // Removes the file; the slot stays claimed.
    bool clear(QString* error = nullptr);

    QString path() const { return path_; }

private:
    RecoveryFile(QString path, std::unique_ptr<QLockFile> lock);

    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

// Where the script maker keeps unsaved script boxes: "scriptmaker/unsaved"
// in the user's data home (see script_directory.h).
QString defaultRecoveryFolder();

}  // namespace app
