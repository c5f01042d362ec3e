/*
 * Runs the desktop program named by LW_PROGRAM on one ".pkey" path with TMPDIR and the XDG folders
 * below root, plus the key folder, in Qt's offscreen platform. When tongue is nonzero, a settings
 * file holding it is written first. Standard error is then gathered until a complete line
 * beginning "lanternwick: " appears, the program stops, or 600 waits of 100 ms pass; the process
 * is then killed and that line, or an empty text, is returned.
 */
#include "ProgramProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace lw::gui::test {

QString ImportInSecondProgram(
    const QString& pkey, const std::filesystem::path& root, const std::filesystem::path& keyFolder, int tongue)
{
    const QString r = QString::fromStdString(root.string());
    // The program's private runtime folder.
    QDir().mkpath(r);
    // Owner-only permissions, since Qt warns about a runtime folder that others can reach.
    QFile::setPermissions(r, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), r);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), r + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), r + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), r);
    env.insert(QStringLiteral("LANTERNWICK_HOME"), QString::fromStdString(keyFolder.string()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (tongue) {
        const QString folder = r + QStringLiteral("/config/Lanternwick_QUERNSTONE");
        QDir().mkpath(folder);
        QFile conf(folder + QStringLiteral("/Lanternwick_QUERNSTONE.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return QString();
        conf.write(QStringLiteral("[General]\nTongue=%1\n").arg(tongue).toUtf8());
    }

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("LW_PROGRAM"), { pkey });
    if (!program.waitForStarted())
        return QString();
    // Qt's own warnings may come first: the program's line is the one with its name.
    QString said;
    auto told = [&said] {
        for (const QString& line : said.split(u'\n'))
            if (line.startsWith(QStringLiteral("lanternwick: ")) && said.contains(line + u'\n'))
                return line;
        return QString();
    };
    for (int i = 0; i < 600 && told().isEmpty() && program.state() == QProcess::Running; ++i) {
        program.waitForReadyRead(100);
        said += QString::fromUtf8(program.readAllStandardError());
    }
    program.kill();
    program.waitForFinished(10000);
    // Output written just before the kill is collected too, so a last line that arrived then still
    // counts.
    said += QString::fromUtf8(program.readAllStandardError());
    return told();
}

} // namespace lw::gui::test
