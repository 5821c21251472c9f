#include "app/window/message_box.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace app {

namespace {

MessageBoxAnswer& standIn() {
    static MessageBoxAnswer answer;
    return answer;
}

// What every box of the program shares: the caption, no icon, plain text, no
// owner, modal for the whole program and above other windows.
void prepare(QMessageBox& box, const QString& text) {
    box.setWindowTitle(QStringLiteral("信息："));
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
}

void run(QMessageBox& box) {
    if (standIn()) {
        standIn()(box);
        return;
    }
    box.exec();
}

}  // namespace

void showMessage(const QString& text) {
    QMessageBox box;
    prepare(box, text);
    box.setStandardButtons(QMessageBox::Ok);
    run(box);
}

bool askYesOrNo(const QString& text, YesOrNo byDefault) {
    QMessageBox box;
    prepare(box, text);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    box.setDefaultButton(byDefault == YesOrNo::Yes ? QMessageBox::Yes : QMessageBox::No);
    // Esc and the close box answer "no".
    box.setEscapeButton(QMessageBox::No);
    run(box);
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

void setMessageBoxAnswer(MessageBoxAnswer answer) { standIn() = std::move(answer); }

}  // namespace app
