#pragma once

#include "core/base/Messages.h"

namespace lw::gui {

// Qt's own texts (message-box buttons, the file dialog) in the program's language: French
// installs Qt's French catalogue on the application, English removes it. False when the
// catalogue for French cannot be found (Qt then stays in English).
bool UseQtTexts(Language language);

} // namespace lw::gui
