#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace app {

class FormService;
class RecoveryFile;

// Keeps the script box's unsaved text in a recovery file (recovery_file.h)
// while the window lives, so that closing the window with Esc or the close
// box, which asks nothing, or a crash, loses no script: the file is written
// on every change of the box, holds exactly the box's text and nothing else
// (no field of the form, nothing typed into the page), and goes away once a
// save or an open has stored the box's text in a script file, or when the
// box is emptied.
//
// Installed on a window, it first offers a text that an ended program left
// in its slot: "是" puts it into the script box (still unsaved), "否" drops
// it.
class ScriptBoxRecovery : public QObject {
    Q_OBJECT

public:
    // Claims a slot in `folder` for `window` (the recovery is the window's
    // child and lets the slot go with it), offers what was left there and
    // starts keeping the box. Without a slot (the folder cannot be made) the
    // window works as before and the user is told that nothing is kept.
    static ScriptBoxRecovery* install(FormService& window, const QString& folder);
    ~ScriptBoxRecovery() override;

    // The file that holds the box's unsaved text while there is one.
    QString filePath() const;

private:
    ScriptBoxRecovery(FormService& window, std::unique_ptr<RecoveryFile> file);
    void offerLeftText();
    void keepBox();
    void tellOnce(const QString& reason);

    FormService& window_;
    std::unique_ptr<RecoveryFile> file_;
    bool told_ = false;
};

}  // namespace app
