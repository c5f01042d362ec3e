/*
 * Builds the key window as a child of the main window and joins the two. The main window's key
 * commands call into the key window, and four connections carry language switches, Caps Lock,
 * archive changes on disk and key changes made in the window between them.
 */
#include "gui/keys/KeyWindowLink.h"

#include "gui/app/MainWindow.h"
#include "gui/keys/KeyWindow.h"

namespace lw::gui {

KeyWindow* JoinKeyWindow(MainWindow& window)
{
    MainWindow* main = &window;
    // The host's language is read through the main window at each call, so a later switch is
    // followed.
    auto* keys = new KeyWindow({ window.services(), window.keyFolder(), [main] { return main->language(); } }, main);
    window.setKeyCommands({
        .createKey = [keys] { keys->showCreateKey(); },
        .exportKey =
            [keys, main] {
                keys->exportPublicKey(main);
                // Runs after the export's dialog and boxes are gone, telling the main window its
                // modal window has closed.
                main->modalWindowClosed();
            },
        .showKeys = [keys] { keys->showKeyList(); },
        .askKeyPairPassword = [keys] { return keys->askPassword(); },
    });
    QObject::connect(main, &MainWindow::languageChanged, keys, [keys] { keys->applyLanguage(); });
    QObject::connect(main, &MainWindow::capsLockShown, keys, [keys] { keys->refreshCapsLock(); });
    QObject::connect(keys, &KeyWindow::keysChanged, main, [main] { main->refreshRecipients(); });
    QObject::connect(main, &MainWindow::keyArchiveChanged, keys, [keys] { keys->followArchive(); });
    return keys;
}

} // namespace lw::gui
