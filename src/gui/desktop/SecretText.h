#pragma once

#include <QString>
#include <string>

namespace lw::gui {

// A password typed in a widget as UTF-8 bytes for the core. The conversion's own buffer is
// wiped before it is freed; the caller wipes the result (lw::ScopedWipe) once it is used.
// What Qt's widgets keep of the text (the line edit's string, its undo history) is out of our
// reach: the widget is cleared when the password is no longer needed, and that is all we can do.
std::string SecretUtf8(const QString& typed);

} // namespace lw::gui
