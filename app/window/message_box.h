#pragma once

#include <QString>
#include <functional>

class QMessageBox;

namespace app {

// The program's only feedback to the user: a box with `text`, the caption
// "信息：", one OK button and no icon. It has no owner window, is modal for
// the whole program and returns when it is dismissed. It keeps itself above
// other windows, so that it stays visible even while the main window is in
// the always-on-top layer (otherwise a box hidden behind it would block the
// program with no way to answer it).
void showMessage(const QString& text);

// The same box with the buttons "是(&Y)" and "否(&N)" instead of OK, for the
// questions that keep the user's work (replace a file, restore a script):
// true when "是" was pressed. Enter presses `byDefault`; Esc and the close
// box answer "否".
enum class YesOrNo { Yes, No };
bool askYesOrNo(const QString& text, YesOrNo byDefault);

// A stand-in for the user, for tests: while one is set, showMessage and
// askYesOrNo build their box as always and hand it to the stand-in instead
// of running it; the stand-in answers for the user (it may also run the box
// itself with exec(); a question is answered by clicking one of its
// buttons). An empty function removes it.
using MessageBoxAnswer = std::function<void(QMessageBox& box)>;
void setMessageBoxAnswer(MessageBoxAnswer answer);

}  // namespace app
