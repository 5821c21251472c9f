/*
 * Shows a plain-text, always-on-top, application-modal message with one OK button; once
 * setMessageBoxAnswer has set an answer, that answer gets the configured box and exec is not
 * called.
 */
#include "app/message_box.h"

#include <QMessageBox>

namespace app {

namespace {

MessageBoxAnswer& standIn() {
    static MessageBoxAnswer answer;
    return answer;
}

}  // namespace

void showMessage(const QString& text) {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("信息："));
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (standIn()) {
        standIn()(box);
        return;
    }
    box.exec();
}

void setMessageBoxAnswer(MessageBoxAnswer answer) { standIn() = std::move(answer); }

}  // namespace app
