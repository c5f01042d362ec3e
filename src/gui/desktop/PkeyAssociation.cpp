/*
 * Installs a desktop entry, a MIME type definition and an icon from bundled resources under the
 * user's data folder. Each file is written only when its content differs. The entry's @EXEC@
 * marker is replaced by the quoted program path. When the entry or the MIME file changed and
 * refreshCaches is set, the matching cache tool is started detached if it is on PATH. The result
 * tells whether any file was written.
 */
#include "gui/desktop/PkeyAssociation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace lw::gui {
namespace {

QByteArray Resource(const QString& name)
{
    QFile f(name);
    // A resource that cannot be opened reads as empty, which the caller treats as missing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes when missing or different; true when written.
bool Refresh(const QString& path, const QByteArray& content)
{
    QFile current(path);
    // Equal content returns false without touching the file, so no cache refresh follows.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content)
        return false;
    current.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(content);
    return out.commit();
}

void RunIfPresent(const QString& tool, const QStringList& arguments)
{
    const QString found = QStandardPaths::findExecutable(tool);
    if (!found.isEmpty())
        QProcess::startDetached(found, arguments);
}

}  // namespace

QString DesktopExec(const QString& programPath)
{
    // Inside double quotes an Exec argument escapes " ` $ and \ with a backslash, and the
    // value itself then escapes every backslash once more.
    QString quoted;
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // For example, a\b becomes a\\b in the loop, and this doubling turns it into a\\\\b. A $
    // becomes \$ and then \\$.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return u'"' + quoted + u'"';
}

bool WritePkeyAssociation(const QString& dataHome, const QString& programPath, bool refreshCaches)
{
    if (dataHome.isEmpty())
        return false;
    QByteArray entry = Resource(QStringLiteral(":/data/lanternwick.desktop"));
    entry.replace("@EXEC@", DesktopExec(programPath).toUtf8());
    const QByteArray mime = Resource(QStringLiteral(":/data/lanternwick-pkey.xml"));
    const QByteArray icon = Resource(QStringLiteral(":/data/icons/lanternwick.svg"));
    // The icon is optional, but without the entry or the MIME data nothing is written.
    if (entry.isEmpty() || mime.isEmpty())
        return false;

    const QDir home(dataHome);
    const bool entryWritten = Refresh(home.filePath(QStringLiteral("applications/lanternwick.desktop")), entry);
    const bool mimeWritten = Refresh(home.filePath(QStringLiteral("mime/packages/lanternwick-pkey.xml")), mime);
    // An empty icon short-circuits, so Refresh is never called for it.
    const bool iconWritten =
        !icon.isEmpty() && Refresh(home.filePath(QStringLiteral("icons/hicolor/scalable/apps/lanternwick.svg")), icon);
    // The desktop reads its caches, not the files: refresh them when something changed.
    if (mimeWritten && refreshCaches)
        RunIfPresent(QStringLiteral("update-mime-database"), {home.filePath(QStringLiteral("mime"))});
    if (entryWritten && refreshCaches)
        RunIfPresent(QStringLiteral("update-desktop-database"), {home.filePath(QStringLiteral("applications"))});
    return entryWritten || mimeWritten || iconWritten;
}

}  // namespace lw::gui
