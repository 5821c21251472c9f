/*
 * Ties a window's script box to one claimed recovery slot. install claims the slot, offers any
 * text an ended program left there, then keeps the file in step with the box: on every text
 * change, and whenever the window reports the box stored. keepBox writes the box when the window
 * says it holds unsaved text and removes the file otherwise, so a stored or empty box leaves no
 * file behind. Every failure is logged, but the user is shown only the first.
 */
#include "app/script_box/script_box_recovery.h"

#include <QLoggingCategory>
#include <QPlainTextEdit>

#include "app/script_box/recovery_file.h"
#include "app/window/form_controls.h"
#include "app/window/form_service.h"
#include "app/window/message_box.h"

namespace app {

namespace {

Q_LOGGING_CATEGORY(recoveryLog, "scriptmaker.recovery", QtWarningMsg)

int lineCount(const std::string& text) {
    // Counts line breaks, then adds one for a last line without its own break: "a\nb" gives 2,
    // "a\nb\n" also gives 2.
    int lines = 0;
    for (const char c : text) lines += c == '\n';
    return text.ends_with('\n') ? lines : lines + 1;
}

}  // namespace

ScriptBoxRecovery* ScriptBoxRecovery::install(FormService& window, const QString& folder) {
    QString error;
    auto file = RecoveryFile::claim(folder, &error);
    if (!file) {
        qCWarning(recoveryLog) << "no recovery file:" << error;
        showMessage(
            QStringLiteral("无法在 %1 为脚本框留备份：关闭窗口时没有保存的脚本会丢失，请及时保存。")
                .arg(folder));
        return nullptr;
    }
    auto* recovery = new ScriptBoxRecovery(window, std::move(file));
    // Runs before textChanged is connected, so filling the box from the left text does not write
    // through the signal; offerLeftText calls keepBox itself instead.
    recovery->offerLeftText();
    auto* box = qobject_cast<QPlainTextEdit*>(window.control(controls::kScriptBox));
    // When the control is not a QPlainTextEdit, only the stored notification below keeps the file
    // in step.
    if (box) connect(box, &QPlainTextEdit::textChanged, recovery, &ScriptBoxRecovery::keepBox);
    window.whenScriptBoxStored(recovery, [recovery] { recovery->keepBox(); });
    return recovery;
}

ScriptBoxRecovery::ScriptBoxRecovery(FormService& window, std::unique_ptr<RecoveryFile> file)
    : QObject(&window.formWidget()), window_(window), file_(std::move(file)) {}

ScriptBoxRecovery::~ScriptBoxRecovery() = default;

QString ScriptBoxRecovery::filePath() const { return file_->path(); }

void ScriptBoxRecovery::offerLeftText() {
    const std::optional<std::string> left = file_->leftText();
    if (!left) return;
    // The line count covers the whole left text, while the quote shows at most its first 400
    // characters.
    const QString question =
        QStringLiteral("上次关闭时脚本框里有 %1 行没有保存的脚本：\n\n%2\n\n要把它放回脚本框吗？")
            .arg(lineCount(*left))
            .arg(QString::fromStdString(*left).left(400));
    if (askYesOrNo(question, YesOrNo::Yes)) {
        window_.setControlText(controls::kScriptBox, *left);
        // Still unsaved: the file keeps it until a save.
        keepBox();
        return;
    }
    QString error;
    if (!file_->clear(&error)) qCWarning(recoveryLog) << "cannot drop" << filePath() << error;
}

void ScriptBoxRecovery::keepBox() {
    QString error;
    const bool kept = window_.hasUnsavedScript()
                          ? file_->keep(window_.controlText(controls::kScriptBox), &error)
                          : file_->clear(&error);
    if (!kept) tellOnce(error);
}

void ScriptBoxRecovery::tellOnce(const QString& reason) {
    qCWarning(recoveryLog) << "cannot keep" << filePath() << reason;
    // told_ is never reset, so later failures of this window are only logged.
    if (told_) return;
    told_ = true;
    showMessage(QStringLiteral("脚本框的内容无法另存备份到 %1（%2），关闭窗口前请先保存。")
                    .arg(filePath(), reason));
}

}  // namespace app
