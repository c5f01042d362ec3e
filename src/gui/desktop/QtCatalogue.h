#pragma once

#include "core/base/Messages.h"

#include <QLocale>

namespace lw::gui {

// Qt's own texts (message-box buttons, the file dialog) in the program's language: French
// installs Qt's French catalogue on the application, English removes it. False when the
// catalogue for French cannot be found (Qt then stays in English).
bool UseQtTexts(Language language);

// Qt's default locale for the language, so the file dialog's dates and Qt's own formats
// follow it: French makes it French (the platform's own when that is French), English gives
// back the locale that was the default before.
void UseLocale(Language language);
// The default locale as the platform set it, whatever UseLocale made of it.
QLocale PlatformLocale();

} // namespace lw::gui
