#pragma once

namespace lw::gui {

class KeyWindow;
class MainWindow;

// Creates the key window beside the main window and joins the two: the Tools menu's
// commands and the password prompt of an asymmetric SHOW, the language switch, the Caps Lock
// refresh, and the recipient list that follows every change of the archive made in the key
// window. The key window belongs to the main window.
KeyWindow* JoinKeyWindow(MainWindow& window);

} // namespace lw::gui
