/*
 * Asks in application-modal input dialogs for a new script name as free text, or for a script to
 * open from a fixed list. A callback set with setNameDialogAnswer replaces exec for both and
 * decides the result.
 */
#include "app/name_dialog.h"

#include <QInputDialog>
#include <QLineEdit>

namespace app {

namespace {

NameDialogAnswer& standIn() {
    static NameDialogAnswer answer;
    return answer;
}

}  // namespace

QString askScriptName(QWidget* parent) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("请输入："));
    dialog.setLabelText(QStringLiteral("请输入脚本的保存的名称"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(QString());
    dialog.setOkButtonText(QStringLiteral("确认输入(&O)"));
    dialog.setCancelButtonText(QStringLiteral("取消(&C)"));
    dialog.setWindowModality(Qt::ApplicationModal);
    // A set answer gets the fully configured dialog, and its int return is read as the dialog
    // result, as exec's would be.
    const int result = standIn() ? standIn()(dialog) : dialog.exec();
    // Any result but Accepted gives an empty string; an accepted empty entry gives one too, so
    // callers see both alike.
    if (result != QDialog::Accepted) return {};
    return dialog.textValue();
}

QString askScriptToOpen(QWidget* parent, const QStringList& names, const QString& folder) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("打开脚本"));
    dialog.setLabelText(QStringLiteral("请选择要打开的脚本（%1）").arg(folder));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setComboBoxItems(names);
    dialog.setComboBoxEditable(false);
    dialog.setOkButtonText(QStringLiteral("打开(&O)"));
    dialog.setCancelButtonText(QStringLiteral("取消(&C)"));
    dialog.setWindowModality(Qt::ApplicationModal);
    const int result = standIn() ? standIn()(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return {};
    return dialog.textValue();
}

void setNameDialogAnswer(NameDialogAnswer answer) { standIn() = std::move(answer); }

}  // namespace app
