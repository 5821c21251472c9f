#pragma once

namespace app {

class FormService;

// The handlers of the buttons and keys that make and keep scripts.

// "确  定": appends kind|code|codeKind|seconds and CR LF to the script box,
// the fields taken over exactly as they stand (the selected kind, 编辑框2,
// 编辑框9, 编辑框7). A box whose text does not end with a line break (an
// address typed without Enter) gets one first, so the line is a line of its
// own. Nothing is cleared or shown.
void composeScriptLine(FormService& window);

// "保存": asks for a name and writes the script box, in the program's code
// page, to "dat/" + name + ".ini". On the way it offers the shown page's
// address when the script's first line is an operation, and asks before it
// replaces an existing file ("否" leaves the file as it was). Says
// "保存成功", where the file went and, line by line, what the player will
// not play, after which the window stays always on top; tells the user why
// when there is no name, the name cannot be a file name, or the file cannot
// be written.
void saveScript(FormService& window);

// Ctrl+O: offers the scripts in "dat" and puts the chosen one into the
// script box exactly as it was saved (asking first when that replaces
// unsaved text), then names, as 保存 does, what will not play.
void openScript(FormService& window);

// "打开": hands the address box's text to the browser. A text without a
// scheme is completed as an address bar does; an empty text loads nothing.
void openAddress(FormService& window);

}  // namespace app
