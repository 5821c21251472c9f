#pragma once

// Real input through the X server, as a user gives it: xdotool moves the
// pointer, clicks and types, and the keys go to the window that has the X
// input focus. Each call returns once xdotool has sent its events; the
// program handles them when its event loop next runs, so a test waits for
// their effect afterwards.
#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;

namespace test_support {

// Runs xdotool with `arguments` (at most 20 s); true when it succeeded.
// Its standard output goes to `output` when one is given.
bool xdotool(const QStringList& arguments, QByteArray* output = nullptr);

// The X id of a visible window named `name` of the process `pid`, raised
// and activated through the window manager and holding the X input focus
// (so that typed keys reach it); empty when none came within
// `timeoutMs`. A search or an activation can fail while a program's engine
// makes and drops windows at start: it is tried again until then.
QString activeWindowOf(qint64 pid, const QString& name, int timeoutMs = 30000);

// Runs the xdotool `command` ("mousemove", "type" and the rest of its
// words) on the window `window` of the process `pid`, the one named `name`:
// "--window" and the window's id go after the command's first word. A
// program may replace its native window while it starts (the embedded
// view's first surface makes the window anew), so when the run fails the
// window is looked up again, `window` updated, and the command run once
// more. True when a run succeeded.
bool xdotoolOnWindow(qint64 pid, const QString& name, QString& window, const QStringList& command);

// Makes the top-level window of `widget` the active one and clicks the
// middle of `widget` with the real pointer; true once the click gave
// `widget` the focus (for a widget that takes it) or was sent.
bool clickWithPointer(QWidget& widget);

// Clicks the left button with the real pointer at a point of the screen
// (Qt's global coordinates).
bool clickAt(QPoint globalPoint);

// Types `text` (printable ASCII) on the keyboard, into whatever has the focus.
bool typeKeys(const QString& text);

// Presses one key or chord in xdotool's words: "Return", "Escape", "ctrl+o".
bool pressKey(const QString& key);

}  // namespace test_support
