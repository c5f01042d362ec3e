#pragma once

#include <QString>

namespace lw::gui {

// The install rules put the program in <prefix>/bin and its help pages in
// <prefix>/share/lanternwick/help; a build tree keeps the help pages beside the program.
// Everything is found from the program's own folder, so a relocated prefix works.

// The folder of the running program (from /proc/self/exe; works before the application
// object exists).
QString ProgramFolder();
// True when programFolder sits in an installed tree: its help pages are where the install
// rules put them.
bool RunsInstalled(const QString& programFolder);
// The folder that holds Help.html and Aide.html: the installed one, else the program's own.
QString HelpFolder(const QString& programFolder);

} // namespace lw::gui
