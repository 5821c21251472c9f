#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/window_system.h"

class QObject;
class QWebEngineView;
class QWidget;

namespace app {

// What the rooms below the window (the picker, the recorder, the operation
// test, the script box, playback) ask of the window's form. The main window
// implements it; they include this header and never the window's own, so
// that the window and what is installed on it do not include each other.
//
// Controls are addressed by their form names (form_controls.h). Names and
// texts are UTF-8. An unknown name, or a control of another kind than the
// operation expects, gives the empty result and changes nothing.
//
// Multi-line boxes hold their lines ended by CR LF as far as these
// operations are concerned, whatever the widget keeps inside: controlText
// gives CR LF, and setControlText / appendControlText take CR LF (a lone LF
// or CR is a line end too and comes back as CR LF).
class FormService {
public:
    virtual ~FormService() = default;

    // The whole text of an edit box; empty when the box is empty.
    virtual std::string controlText(std::string_view name) const = 0;
    // Replaces the whole text of an edit box.
    virtual void setControlText(std::string_view name, std::string_view text) = 0;
    // Inserts `text` at the very end of an edit box, with the caret after it
    // and scrolled into view. The insertion cannot be undone (the box's undo
    // history is cleared); no line break is added before the text.
    virtual void appendControlText(std::string_view name, std::string_view text) = 0;
    // Index of the combo box's selected item, from 0; -1 when none.
    virtual int comboSelection(std::string_view name) const = 0;
    // Text of one item; empty when `index` is out of range.
    virtual std::string comboItemText(std::string_view name, int index) const = 0;
    // The control's handle in the window system over the widget tree; 0 for
    // an unknown name.
    virtual platform::WindowHandle controlHandle(std::string_view name) const = 0;
    // The control with this form name, or nullptr.
    virtual QWidget* control(std::string_view name) const = 0;
    // The form's browser, 超文本浏览框1.
    virtual QWebEngineView* browser() const = 0;

    // The program's message box (see message_box.h).
    virtual void showMessage(std::string_view text) const = 0;
    // Puts the window into or out of the always-on-top layer without moving,
    // resizing or activating it.
    virtual void setAlwaysOnTop(bool onTop) = 0;

    // Whether the script box holds text that is in no script file: it is not
    // empty and differs from the text last saved or opened.
    virtual bool hasUnsavedScript() const = 0;
    // Records that the script box's text now equals a script file (a save or
    // an open has just stored or loaded it), and says so to those that asked
    // with whenScriptBoxStored.
    virtual void markScriptBoxStored() = 0;
    // Calls `react` in `context`'s thread each time markScriptBoxStored runs,
    // until `context` is destroyed.
    virtual void whenScriptBoxStored(QObject* context, std::function<void()> react) = 0;

    // The window the form is on: the parent of what is installed on it, the
    // owner of its dialogs, the holder of its title and its actions.
    virtual QWidget& formWidget() = 0;
    virtual const QWidget& formWidget() const = 0;
};

}  // namespace app
