#pragma once

#include <QString>

namespace lw::gui {

// Makes ".pkey" files open with the program: a desktop entry, a shared-mime-info type for
// *.pkey and the icon, in the user's XDG data folder (dataHome, usually ~/.local/share).
// Each file is written only when missing or different. Returns true when something was
// written; a failure writes what it can and never throws. refreshCaches runs the desktop's
// cache tools on what changed.
bool WritePkeyAssociation(const QString& dataHome, const QString& programPath, bool refreshCaches = true);

// The Exec line of the desktop entry for a program path, quoted as desktop entries want.
QString DesktopExec(const QString& programPath);

}  // namespace lw::gui
