#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "automation/automation_object.h"
#include "script/companion_file.h"

class QAction;
class QJsonObject;

namespace app {

class FormService;

// Record mode: while it is on, what the user does on the page of the
// window's browser (and in its same-origin frames) becomes script lines, each
// appended to the script box as soon as it is done:
//
// - a click on a link or a button: a 点击链接 or 点击按钮 line with the code
//   that the rulebook proves to find that very element (proposeCode), or a
//   执行脚本 line that clicks it where no code can;
// - a field that was edited: one fill line (填表标题 for a single-line field,
//   填表文本 for a multi-line one) when the user leaves it or presses Enter,
//   however many keys it took; the value itself is not in the line (the
//   player fills in its --title or --text), except in the 执行脚本 line that
//   fills a field no code reaches, which never carries a password;
// - a form submitted with Enter and no button: a 执行脚本 line that submits
//   it (with a button, the implicit click on it is the line);
// - a select box, check box or radio button changed: a 执行脚本 line that
//   makes the same change through the document;
// - an address opened from the address box: a 执行脚本 line that goes there
//   (or, into an empty script box, the address line).
//
// A line's seconds are the pause before the next action, rounded up, at
// least 1 (recordedSeconds); the last line keeps 1 until an action follows.
// Recording into an empty script box starts with the page's address.
//
// The listener (record.js) runs in the application's own world:
// the page's scripts cannot see it, and only the user's own (trusted)
// events count. The window takes the noted actions as soon as the listener
// says on the console that it noted one, and with a cheap call every
// kPollInterval all the same (a wake that comes while the window waits on
// the page is not acted on). A link or a form that navigates
// is held back until its action is taken and its code proven against the document it was done in,
// then sent again (a posted form with its body); recording goes on in the
// new document.
//
// F9 starts and stops it, as does the cross-hair's context menu; the window
// title says when it is on.
class Recorder : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPollInterval{25};

    explicit Recorder(FormService& window);
    ~Recorder() override;

    [[nodiscard]] bool recording() const { return recording_; }
    // How often the page is asked for actions it has not told of
    // (kPollInterval unless changed). A test puts it off to see that the
    // listener's own notices bring every action.
    void setPollInterval(std::chrono::milliseconds interval) { timer_.setInterval(interval); }
    void start();
    void stop();
    void toggle();
    // The start/stop action (F9), also in the cross-hair's context menu.
    [[nodiscard]] QAction* action() const { return action_; }

    // The address box opened `url` (called by the address handler).
    void addressOpened(const QUrl& url);

    // What the lines of `scriptText` that were recorded cannot hold: for
    // each line that still stands as it was recorded (matched in order by
    // its kind, code and code kind), the value typed into its field and the
    // codes that find its element, best first. A password's value only with
    // `withPasswords`.
    [[nodiscard]] std::vector<script::CompanionLine> companionLines(const std::string& scriptText,
                                                                    bool withPasswords) const;
    // Whether a line of `scriptText` filled a password field with a value.
    [[nodiscard]] bool recordedPassword(const std::string& scriptText) const;

signals:
    void recordingChanged(bool on);
    // A line was appended to the script box (or the last one rewritten).
    void lineRecorded();

private:
    // What the recorder knows of one line beyond its fields.
    struct Note {
        std::string head;  // the line up to its seconds: "kind|code|codeKind|"
        std::optional<std::string> value;
        bool password = false;
        std::vector<script::Alternative> alternatives;
    };

    struct Submission {
        std::string method;
        std::string enctype;
        QByteArray body;
    };

    void poll();
    // The listener said that it noted an action.
    void wake();
    void takeNow();
    void drain();
    void dropStaleDocument();
    void handle(const std::string& json);
    void record(const QJsonObject& action);
    void appendLine(const std::string& kind, const std::string& code, const std::string& codeKind,
                    std::chrono::milliseconds time, Note note);
    void ensureAddressLine();
    bool document();
    bool gate(const QUrl& url, int type, bool mainFrame);
    void sendAgain(const QUrl& url, bool form);
    // Listening from each new document's creation on, while recording.
    void listenFromCreation(bool on);

    FormService& window_;
    QPointer<QWebEngineView> view_;
    QAction* action_ = nullptr;
    bool recording_ = false;
    bool polling_ = false;
    bool wakeAgain_ = false;  // a wake came while a take was on its way
    bool draining_ = false;
    // The page started another document: the handle is let go at the next
    // point where no call is using it.
    bool stale_ = false;
    std::deque<std::string> pending_;  // answers of takes, not handled yet
    std::chrono::steady_clock::time_point pollSent_;
    QTimer timer_;
    automation::AutomationObject document_;
    std::optional<Submission> submission_;
    // The line appended last, as it stands in the box, and when its action
    // was done (ms since the epoch).
    std::string lastLine_;
    std::string lastLineHead_;  // the line without its seconds and CR LF
    std::optional<std::chrono::milliseconds> lastTime_;
    std::vector<Note> notes_;  // in the order the lines were recorded
};

// The seconds of a recorded line: the pause before the next action rounded
// up to whole seconds, at least 1.
int recordedSeconds(std::chrono::milliseconds pause);

// The window's recorder; nullptr before installOperationTools.
Recorder* recorderOf(const FormService& window);

}  // namespace app
