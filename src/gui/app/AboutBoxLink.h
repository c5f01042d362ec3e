#pragma once

namespace lw::gui {

class AboutBox;
class MainWindow;

// Creates the About box and gives it to the main window's "? > About": shown modally, its
// texts in the window's language of that moment. The box belongs to the main window.
AboutBox* JoinAboutBox(MainWindow& window);

} // namespace lw::gui
