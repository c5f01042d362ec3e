#pragma once

#include "core/base/Messages.h"

namespace lw::gui {

// What `lanternwick --help` prints: the program's command line, in English or French (UTF-8).
const char* CommandLineHelp(Language language);

} // namespace lw::gui
