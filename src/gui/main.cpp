// Start-up: the application and its title, the main window, the single-instance guard, then
// the event loop.
#include "core/keys/KeyStore.h"
#include "gui/app/Captions.h"
#include "gui/app/MainWindow.h"
#include "gui/desktop/QtDesktopServices.h"
#include "gui/desktop/TVrRunOnce.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <exception>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString title = lw::gui::Text(lw::gui::Caption::WindowTitle, lw::Language::English);
    QApplication::setApplicationName(title);
    try {
        lw::gui::QtDesktopServices services;
        lw::gui::MainWindow window(services, lw::DefaultKeyFolder());

        // A copy already running is brought to the front, and this one ends before showing
        // anything.
        lw::gui::TVrRunOnce guard(title);
        if (guard.OtherCopyRunning())
            return 0;
        guard.OnRestore = [&window] { window.bringToFront(); };

        // The key window, the ".pkey" path of the command line and the About box join here
        // once they exist.

        if (const QScreen* screen = window.screen()) {
            QRect frame = window.frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window.move(frame.topLeft());
        }
        window.show();
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, title, QString::fromUtf8(e.what()));
        return 1;
    }
}
