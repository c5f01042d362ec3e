// Start-up: the application and its title, the import of a ".pkey" file named on the command
// line, or the main window, the single-instance guard and the event loop.
#include "core/base/Version.h"
#include "core/keys/KeyStore.h"
#include "gui/app/AboutBoxLink.h"
#include "gui/app/Captions.h"
#include "gui/app/CommandLineHelp.h"
#include "gui/app/MainWindow.h"
#include "gui/desktop/InstallPaths.h"
#include "gui/desktop/QtDesktopServices.h"
#include "gui/desktop/TVrRunOnce.h"
#include "gui/keys/KeyWindow.h"
#include "gui/keys/KeyWindowLink.h"
#include "gui/keys/StartupImport.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string_view>

int main(int argc, char** argv)
{
    // Answered before anything needs a display, so scripts and package checks can ask.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("lanternwick %s\n", lw::kVersion);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--help-path") {
        std::printf("%s\n", qPrintable(lw::gui::HelpFolder(lw::gui::ProgramFolder())));
        return 0;
    }
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        // In the window's stored language, as the start-up import speaks.
        const QString name = QString::fromLatin1(lw::gui::QtDesktopServices::kSettingsName);
        const bool french = QSettings(name, name).value(QStringLiteral("Tongue")).toInt() == 2;
        std::fputs(lw::gui::CommandLineHelp(french ? lw::Language::French : lw::Language::English), stdout);
        return 0;
    }
    // A pipe or socket whose reader went away answers a write with an error to report, not
    // with a signal that ends the program and the window's unsaved text.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    const QString title = lw::gui::Text(lw::gui::Caption::WindowTitle, lw::Language::English);
    QApplication::setApplicationName(title);
    try {
        lw::gui::QtDesktopServices services;

        // A ".pkey" file opened from the desktop: its key joins the archive and the program
        // ends, also while another copy runs.
        const QString commandLine = QApplication::arguments().mid(1).join(u' ');
        if (!commandLine.isEmpty() && lw::gui::KeyWindow::isPublicKeyFile(commandLine))
            return lw::gui::RunStartupImport(services, lw::DefaultKeyFolder(), commandLine);

        lw::gui::MainWindow window(services, lw::DefaultKeyFolder());

        // A copy already running is brought to the front, and this one ends before showing
        // anything.
        lw::gui::TVrRunOnce guard(title);
        guard.Services = &services;
        guard.Loaded();
        if (guard.Terminated())
            return 0;
        guard.OnRestore = [&window] { window.bringToFront(); };

        lw::gui::JoinKeyWindow(window);
        lw::gui::JoinAboutBox(window);

        if (const QScreen* screen = window.screen()) {
            QRect frame = window.frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window.move(frame.topLeft());
        }
        window.show();
        return app.exec();
    } catch (const std::exception& e) {
        lw::gui::ShowPlainMessageBox(nullptr, QMessageBox::Critical, title, QString::fromUtf8(e.what()));
        return 1;
    }
}
