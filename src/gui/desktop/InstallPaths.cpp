/*
 * Finds folders from the running program's resolved path. The help folder is the install-relative
 * one when Help.html is there, otherwise the program's own folder.
 */
#include "gui/desktop/InstallPaths.h"

#include <QDir>
#include <QFileInfo>

namespace lw::gui {
namespace {

// Set by the build from GNUInstallDirs, e.g. "../share/lanternwick/help".
constexpr const char* kHelpFromProgram = LW_HELP_FROM_BINDIR;

QString InstalledHelpFolder(const QString& programFolder)
{
    // cleanPath collapses the "..": for example, /opt/x/bin with ../share/lanternwick/help gives
    // /opt/x/share/lanternwick/help.
    return QDir::cleanPath(programFolder + u'/' + QLatin1String(kHelpFromProgram));
}

} // namespace

QString ProgramFolder()
{
    // The path is resolved through symbolic links, so a link to the program still finds the real
    // tree.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}

bool RunsInstalled(const QString& programFolder)
{
    return QFileInfo(InstalledHelpFolder(programFolder) + QStringLiteral("/Help.html")).isFile();
}

QString HelpFolder(const QString& programFolder)
{
    return RunsInstalled(programFolder) ? InstalledHelpFolder(programFolder) : QDir::cleanPath(programFolder);
}

} // namespace lw::gui
