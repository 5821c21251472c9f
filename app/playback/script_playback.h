#pragma once

#include <QObject>
#include <QString>

#include "player/results.h"

class QAction;

namespace app {

class FormService;

// Plays the script box's lines on the page of the window's browser with the
// player's own step code (player::ScriptPlayer over embedded::ViewPageHost):
// the address line is loaded, then each line is played as scriptplayer
// plays it, with its pause after it (or with none: time scale 0).
//
// While it plays, the line being played is selected in the script box and
// named in the window title, and the script box cannot be edited. Esc, or
// F5 again, stops it at the next wait (a pause or a look for an element).
// A line that fails stops the playing, and a message box names the line
// and gives the player's own reason ("第 3 行：element not found after
// 10 s"). A script that the player would refuse is refused here too, with
// its problems by line as 保存 names them.
//
// A 填表文本 or 填表标题 line fills in the value that the recorder noted for
// it when it still stands as recorded (Recorder::companionLines, passwords
// included: they stay in memory), and otherwise what the test button fills.
// A recorded line whose code finds nothing tries the other codes that found
// its element when it was recorded, as scriptplayer does with a companion.
//
// F5 plays with the pauses, Shift+F5 without them; both are also in the
// cross-hair's context menu. Recording is stopped before playing starts.
//
// The playing runs in nested event loops from the key or menu event that
// started it and returns when it is over.
class ScriptPlayback : public QObject {
    Q_OBJECT

public:
    explicit ScriptPlayback(FormService& window);
    ~ScriptPlayback() override;

    [[nodiscard]] bool playing() const { return playing_; }
    // Plays the script box, or stops a playing that is on.
    void play(bool withPauses);
    // Asks a playing that is on to stop at its next wait.
    void stop();

    // F5 and Shift+F5, also in the cross-hair's context menu.
    [[nodiscard]] QAction* playAction() const { return playAction_; }
    [[nodiscard]] QAction* quickAction() const { return quickAction_; }

    // What the last playing did; its steps are empty when it did not start.
    [[nodiscard]] const player::ScriptResult& lastResult() const { return lastResult_; }
    // Whether the last playing was stopped by the user.
    [[nodiscard]] bool lastStopped() const { return lastStopped_; }

signals:
    void playingChanged(bool on);
    // A playing has ended and its failure, if any, has been told.
    void finished();
    // The step of this line of the script box has begun.
    void lineStarted(int lineNumber);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLine(int lineNumber);
    void setPlaying(bool on);
    void report(const player::ScriptResult& result, int addressLine);

    FormService& window_;
    QAction* playAction_ = nullptr;
    QAction* quickAction_ = nullptr;
    bool playing_ = false;
    bool stopRequested_ = false;
    bool lastStopped_ = false;
    QString title_;  // the window title before playing
    player::ScriptResult lastResult_;
};

// The window's script playback; nullptr before installOperationTools.
ScriptPlayback* playbackOf(const FormService& window);

}  // namespace app
