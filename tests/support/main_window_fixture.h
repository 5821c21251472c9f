#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "app/window/main_window.h"

class QDialog;
class QWidget;

namespace test_support {

// Starts a real main window (shown, framed by the window manager when there
// is one) with the script box's handlers on its buttons and keys, as the
// program starts it, in a fresh temporary current directory, and closes it
// afterwards.
class MainWindowFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    app::MainWindow& window() { return *window_; }
    // The temporary directory that is the current directory during the test.
    QDir workDir() const { return QDir(workDir_.path()); }
    // Clicks a control of the window with the mouse.
    void click(const char* name);
    // Ends the window as the program's end does (it is destroyed, with
    // everything installed on it) and starts a new one in the same current
    // directory: the program's next start.
    void startAgain();

private:
    QTemporaryDir workDir_;
    QString previousDir_;
    std::unique_ptr<app::MainWindow> window_;
};

// Whether a window manager runs on the test display.
bool underWindowManager();

// Shows `window`, waits until it is exposed and, under a window manager,
// until it has its frame and final outer geometry.
void showAndSettle(app::MainWindow& window);

// One modal window that appeared while a ModalAnswers was active.
struct SeenModal {
    QString kind;  // "input", "message" or "other"
    QString title;
    QString text;  // the prompt or the message
    QStringList buttons;
    QString defaultButton;  // a message box's, when it has one
    QStringList items;      // the list of a dialog that offers a choice
    bool hasIcon = false;
    bool hasOwner = false;
    bool applicationModal = false;
    bool mainWindowOnTop = false;  // the probe's answer while it was shown
    // For an answer given on the shown dialog: whether the user's keys (or
    // the close) ended it, rather than the closing that keeps a test from
    // hanging.
    bool endedByTheAnswer = false;
};

// Answers the program's name dialog and message boxes while it lives, in
// the user's place, through their test seams (app::setNameDialogAnswer,
// app::setMessageBoxAnswer): each answer is used for one dialog, in order,
// and every dialog is recorded as it was built. An answer made with shown()
// runs the real dialog instead and answers it with the keys a user presses.
// A dialog with no answer left is refused (cancelled), and any other modal
// window that opens meanwhile is recorded as "other" and closed, so a test
// never hangs.
class ModalAnswers {
public:
    enum class Action { TypeAndAccept, Cancel, CloseBox, ClickOk, ClickYes, ClickNo };
    struct Answer {
        Action action;
        QString text;        // for TypeAndAccept
        bool shown = false;  // run the real dialog and answer it with keys
    };
    static Answer typeAndAccept(const QString& text) { return {Action::TypeAndAccept, text}; }
    static Answer cancel() { return {Action::Cancel, {}}; }
    static Answer closeBox() { return {Action::CloseBox, {}}; }
    static Answer ok() { return {Action::ClickOk, {}}; }
    // The buttons "是" and "否" of a question (app::askYesOrNo).
    static Answer yes() { return {Action::ClickYes, {}}; }
    static Answer no() { return {Action::ClickNo, {}}; }
    // The same answer given on the shown dialog: typed and Enter, Esc, the
    // window closed, Enter on the message box, a click on "是" or "否".
    static Answer shown(Answer answer) {
        answer.shown = true;
        return answer;
    }

    explicit ModalAnswers(std::vector<Answer> answers, std::function<bool()> onTopProbe = {});
    ~ModalAnswers();
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    const std::vector<SeenModal>& seen() const { return seen_; }

private:
    class OtherModals;
    int answer(QDialog& dialog);
    void answerShown(QDialog& dialog, const Answer& answer, std::size_t seenIndex);

    std::vector<Answer> answers_;
    std::function<bool()> onTopProbe_;
    std::vector<SeenModal> seen_;
    QDialog* answering_ = nullptr;
    std::unique_ptr<OtherModals> otherModals_;
};

// Reads the _NET_WM_STATE atoms of a top-level window as the X server holds
// them (through xprop); empty when there are none or no X server.
QString netWmState(const QWidget& window);

}  // namespace test_support
