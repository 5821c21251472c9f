#include "app/script_box/name_dialog.h"

#include <QInputDialog>
#include <QLineEdit>

namespace app {

namespace {

NameDialogAnswer& standIn() {
    static NameDialogAnswer answer;
    return answer;
}

// Runs a dialog with the two buttons `ok` and "取消(&C)", modal for the
// program, or hands it to the stand-in: the text chosen, or the empty text.
QString answerOf(QInputDialog& dialog, const QString& ok) {
    dialog.setOkButtonText(ok);
    dialog.setCancelButtonText(QStringLiteral("取消(&C)"));
    dialog.setWindowModality(Qt::ApplicationModal);
    const int result = standIn() ? standIn()(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return {};
    return dialog.textValue();
}

}  // namespace

QString askScriptName(QWidget* parent) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("请输入："));
    dialog.setLabelText(QStringLiteral("请输入脚本的保存的名称"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(QString());
    return answerOf(dialog, QStringLiteral("确认输入(&O)"));
}

QString askScriptToOpen(QWidget* parent, const QStringList& names, const QString& folder) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("打开脚本"));
    dialog.setLabelText(QStringLiteral("请选择要打开的脚本（%1）").arg(folder));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setComboBoxItems(names);
    dialog.setComboBoxEditable(false);
    return answerOf(dialog, QStringLiteral("打开(&O)"));
}

void setNameDialogAnswer(NameDialogAnswer answer) { standIn() = std::move(answer); }

}  // namespace app
