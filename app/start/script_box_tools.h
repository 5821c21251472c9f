#pragma once

namespace app {

class MainWindow;

// Gives the window's buttons and keys the script box's handlers
// (script_box/script_handlers.h): "确  定" composes a line, "保存" saves,
// "打开" and Enter in the address box open the address, Ctrl+O opens a
// saved script. The program calls it once on its window, before anything
// else is installed on it.
void installScriptBoxTools(MainWindow& window);

}  // namespace app
