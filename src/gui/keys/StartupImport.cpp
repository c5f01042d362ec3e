#include "gui/keys/StartupImport.h"

#include "gui/desktop/DesktopServices.h"
#include "gui/desktop/QtCatalogue.h"
#include "gui/keys/KeyWindow.h"

#include <cstdio>

namespace lw::gui {

int RunStartupImport(DesktopServices& services, const std::filesystem::path& keyFolder, const QString& path)
{
    // The main window is never shown on this road, so its activation does not read the
    // language: the stored one is applied here, before the first text.
    const Language language
        = services.ReadInteger(QStringLiteral("Tongue")).value_or(1) == 2 ? Language::French : Language::English;
    // Qt's own buttons and formats too: the box's OK is the toolkit's.
    UseQtTexts(language);
    UseLocale(language);
    KeyWindow keys({ services, keyFolder, [language] { return language; } });
    keys.showKeyList();
    const KeyOutcome outcome = keys.addKeyFile(path);
    // Told on standard error too, before the box waits for its OK, for a start from a terminal.
    std::fprintf(stderr, "lanternwick: %s: %s\n", path.toLocal8Bit().constData(),
        keys.outcomeText(outcome).toLocal8Bit().constData());
    std::fflush(stderr);
    keys.tellOutcome(outcome, &keys);
    return outcome.ok() ? 0 : 1;
}

} // namespace lw::gui
