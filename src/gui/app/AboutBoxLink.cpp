/*
 * Creates the About box as a child of the main window and installs a callback that shows it
 * modally in the window's language at each call.
 */
#include "gui/app/AboutBoxLink.h"

#include "gui/app/MainWindow.h"
#include "gui/desktop/AboutBox.h"

namespace lw::gui {

AboutBox* JoinAboutBox(MainWindow& window)
{
    MainWindow* main = &window;
    auto* about = new AboutBox(window.services(), main);
    window.setAboutBox([about, main] { about->ShowModal(main->language()); });
    return about;
}

} // namespace lw::gui
