/*
 * Sets up a shown main window for tests and answers its modal dialogs in the user's place.
 * MainWindowFixture moves the current directory to a temporary one, builds the window, installs
 * the script box tools and waits with showAndSettle until the window is exposed and, under a
 * window manager, has its full outer size. ModalAnswers hooks the program's message-box and
 * name-dialog seams: each dialog passing through answer() is described into seen_ and consumes the
 * front answer, given either as a return value or, for a shown answer, as keys sent from a timer
 * inside the dialog's own loop. OtherModals, an application-wide event filter, records and closes
 * every other modal window, skipping the one answerShown is running.
 */
#include "tests/support/main_window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/script_box/name_dialog.h"
#include "app/start/script_box_tools.h"
#include "app/window/message_box.h"
#include "tests/support/event_wait.h"

namespace test_support {

bool underWindowManager() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    // A window manager that follows the EWMH conventions sets this property on the root window,
    // and xprop then prints "window id"; a missing xprop or no answer within 5 s counts as none.
    return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("window id");
}

namespace {

QStringList buttonTexts(QWidget* dialog) {
    QStringList texts;
    for (auto* button : dialog->findChildren<QAbstractButton*>()) texts << button->text();
    return texts;
}

}  // namespace

void showAndSettle(app::MainWindow& window) {
    window.show();
    // EXPECT rather than ASSERT, so a slow window manager fails the test without stopping it here.
    EXPECT_TRUE(waitForExposed(window));
    if (underWindowManager()) {
        // The outer frame reaches the window's fixed outer size only once the window manager has
        // framed it.
        EXPECT_TRUE(waitFor([&] {
            return window.frameGeometry().size() ==
                   QSize(app::MainWindow::kOuterWidth, app::MainWindow::kOuterHeight);
        }));
    }
    // The window manager's placement of the window has reached it.
    EXPECT_TRUE(handleWindowEventsSoFar(window));
}

void MainWindowFixture::SetUp() {
    ASSERT_TRUE(workDir_.isValid());
    // Saved so TearDown can restore the directory for the next test.
    previousDir_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workDir_.path()));
    window_ = std::make_unique<app::MainWindow>();
    app::installScriptBoxTools(*window_);
    showAndSettle(*window_);
}

void MainWindowFixture::TearDown() {
    // The window is destroyed before the directory is restored, so whatever it does while being
    // destroyed happens in the temporary directory.
    window_.reset();
    QDir::setCurrent(previousDir_);
}

void MainWindowFixture::startAgain() {
    // Reset first so that only one main window exists at a time.
    window_.reset();
    window_ = std::make_unique<app::MainWindow>();
    app::installScriptBoxTools(*window_);
    showAndSettle(*window_);
}

void MainWindowFixture::click(const char* name) {
    QWidget* control = window_->control(name);
    // ASSERT here returns from click(); the streamed name says which control was missing.
    ASSERT_NE(control, nullptr) << name;
    QTest::mouseClick(control, Qt::LeftButton);
}

namespace {

// The modal window as it was built, before anyone answered it.
SeenModal describe(QWidget& modal) {
    SeenModal seen;
    seen.title = modal.windowTitle();
    seen.buttons = buttonTexts(&modal);
    // A dialog built without a parent widget has no owner.
    seen.hasOwner = modal.parentWidget() != nullptr;
    seen.applicationModal = modal.windowModality() == Qt::ApplicationModal;
    if (auto* input = qobject_cast<QInputDialog*>(&modal)) {
        seen.kind = QStringLiteral("input");
        seen.text = input->labelText();
        seen.items = input->comboBoxItems();
    } else if (auto* message = qobject_cast<QMessageBox*>(&modal)) {
        seen.kind = QStringLiteral("message");
        seen.text = message->text();
        seen.hasIcon = message->icon() != QMessageBox::NoIcon;
        // The default button's text is recorded only when the box has one; otherwise the field
        // stays empty.
        if (message->defaultButton() != nullptr)
            seen.defaultButton = message->defaultButton()->text();
    } else {
        seen.kind = QStringLiteral("other");
    }
    return seen;
}

// The "是" or "否" button of a question box; null for any other dialog.
QAbstractButton* questionButton(QDialog& dialog, ModalAnswers::Action action) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (box == nullptr) return nullptr;
    return box->button(action == ModalAnswers::Action::ClickYes ? QMessageBox::Yes
                                                                : QMessageBox::No);
}

}  // namespace

// Records every other modal window as it is shown, and closes it.
class ModalAnswers::OtherModals : public QObject {
public:
    explicit OtherModals(ModalAnswers& owner) : owner_(owner) { qApp->installEventFilter(this); }
    ~OtherModals() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        // The dialog that answerShown is running is skipped, since it is recorded and answered
        // there; non-modal and non-window widgets are ignored.
        if (!widget->isWindow() || !widget->isModal() || widget == owner_.answering_) return false;
        SeenModal seen = describe(*widget);
        seen.mainWindowOnTop = owner_.onTopProbe_ ? owner_.onTopProbe_() : false;
        owner_.seen_.push_back(seen);
        // Queued so the close happens after the Show event has been handled; returning false lets
        // the show go on.
        QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
        return false;
    }

private:
    ModalAnswers& owner_;
};

ModalAnswers::ModalAnswers(std::vector<Answer> answers, std::function<bool()> onTopProbe)
    : answers_(std::move(answers)),
      onTopProbe_(std::move(onTopProbe)),
      otherModals_(std::make_unique<OtherModals>(*this)) {
    // A message box's result is not needed by its seam, so it is discarded; the name dialog's
    // result is returned.
    app::setMessageBoxAnswer([this](QMessageBox& box) { (void)answer(box); });
    app::setNameDialogAnswer([this](QInputDialog& dialog) { return answer(dialog); });
}

ModalAnswers::~ModalAnswers() {
    // Empty functions take the seams away again.
    app::setMessageBoxAnswer({});
    app::setNameDialogAnswer({});
}

int ModalAnswers::answer(QDialog& dialog) {
    seen_.push_back(describe(dialog));
    // Every dialog is recorded, even one that gets no answer and is refused.
    const std::size_t index = seen_.size() - 1;
    if (answers_.empty()) return QDialog::Rejected;
    const Answer next = answers_.front();
    // Each answer is used once, in order.
    answers_.erase(answers_.begin());
    if (next.shown) {
        answerShown(dialog, next, index);
        return dialog.result();
    }
    // For an unshown answer, the probe is read at the moment the dialog would have been shown.
    seen_[index].mainWindowOnTop = onTopProbe_ ? onTopProbe_() : false;
    auto* input = qobject_cast<QInputDialog*>(&dialog);
    switch (next.action) {
        case Action::TypeAndAccept:
            // Typing is only possible on an input dialog; any other dialog is refused.
            if (input == nullptr) return QDialog::Rejected;
            input->setTextValue(next.text);
            return QDialog::Accepted;
        case Action::ClickOk:
            return qobject_cast<QMessageBox*>(&dialog) ? int(QMessageBox::Ok)
                                                       : int(QDialog::Rejected);
        case Action::ClickYes:
        case Action::ClickNo:
            // The click goes to the unshown box, and whatever result it leaves on the dialog is
            // returned; with no such button, the existing result is returned.
            if (QAbstractButton* button = questionButton(dialog, next.action)) button->click();
            return dialog.result();
        case Action::Cancel:
        case Action::CloseBox:
            return QDialog::Rejected;
    }
    return QDialog::Rejected;
}

void ModalAnswers::answerShown(QDialog& dialog, const Answer& answer, std::size_t seenIndex) {
    // Marked so OtherModals leaves this dialog alone while it is shown.
    answering_ = &dialog;
    // Runs inside the dialog's own event loop, once the dialog is shown.
    QTimer::singleShot(0, &dialog, [&] {
        // If the dialog never becomes exposed, no keys are sent: endedByTheAnswer stays false and
        // the dialog is refused.
        if (test_support::waitForExposed(dialog)) {
            seen_[seenIndex].mainWindowOnTop = onTopProbe_ ? onTopProbe_() : false;
            auto* field = dialog.findChild<QLineEdit*>();
            switch (answer.action) {
                case Action::TypeAndAccept:
                    if (field == nullptr) break;
                    // QTest types printable ASCII only; other texts are pasted.
                    if (std::all_of(answer.text.begin(), answer.text.end(),
                                    [](QChar c) { return c >= ' ' && c < QChar(0x7f); }))
                        QTest::keyClicks(field, answer.text);
                    else
                        field->setText(answer.text);
                    QTest::keyClick(field, Qt::Key_Return);
                    break;
                case Action::Cancel:
                    // Esc goes to the text field when there is one, otherwise to the dialog.
                    QTest::keyClick(field != nullptr ? static_cast<QWidget*>(field) : &dialog,
                                    Qt::Key_Escape);
                    break;
                case Action::CloseBox:
                    dialog.close();
                    break;
                case Action::ClickOk:
                    QTest::keyClick(&dialog, Qt::Key_Return);
                    break;
                case Action::ClickYes:
                case Action::ClickNo:
                    if (QAbstractButton* button = questionButton(dialog, answer.action))
                        QTest::mouseClick(button, Qt::LeftButton);
                    break;
            }
        }
        // Read before the forced refusal, so it reflects only what the answer did.
        seen_[seenIndex].endedByTheAnswer = !dialog.isVisible();
        // A dialog that the answer did not end is refused: a test must end.
        if (dialog.isVisible()) dialog.reject();
    });
    // Blocks until the dialog closes, running the timer above meanwhile.
    dialog.exec();
    answering_ = nullptr;
}

QString netWmState(const QWidget& window) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                          QStringLiteral("_NET_WM_STATE")});
    // An xprop that does not finish within 5 s gives an empty string, as does no X server.
    if (!xprop.waitForFinished(5000)) return {};
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

}  // namespace test_support
