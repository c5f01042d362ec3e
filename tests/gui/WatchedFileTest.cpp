// The file watcher behind the recipient list: every way a file changes is told once it has
// settled, including writes in place after the file was replaced by a rename, and a file
// whose folder does not exist yet.
#include "gui/desktop/WatchedFile.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <functional>

using lw::gui::WatchedFile;

namespace {

constexpr int kWait = 5000;

bool Write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

} // namespace

class WatchedFileTest : public QObject {
    Q_OBJECT
private slots:
    void everyKindOfChangeIsTold()
    {
        lw::test::TempDir dir;
        const QString root = QString::fromStdString(dir.Path().string());
        // Two folders on the way do not exist yet.
        const QString folder = root + QStringLiteral("/a/b");
        const QString path = folder + QStringLiteral("/Keys.dat");
        WatchedFile watched(path);
        QSignalSpy changed(&watched, &WatchedFile::changed);
        QFile reader(path);

        const struct {
            const char* what;
            std::function<bool()> change;
        } steps[] = {
            { "folders and file created", [&] { return QDir().mkpath(folder) && Write(path, "one"); } },
            { "written in place", [&] { return Write(path, "+two", QIODevice::Append); } },
            // A reader still holds the old file open, so it lives on after the rename.
            { "replaced by a rename",
                [&] {
                    return reader.open(QIODevice::ReadOnly) && Write(path + QStringLiteral(".new"), "three")
                        && ::rename(QFile::encodeName(path + QStringLiteral(".new")), QFile::encodeName(path)) == 0;
                } },
            // The watch follows the file that took the name, not the one it replaced.
            { "written in place after the rename", [&] { return Write(path, "+four", QIODevice::Append); } },
            { "removed", [&] { return QFile::remove(path); } },
            { "created again", [&] { return Write(path, "five"); } },
        };
        int expected = 0;
        for (const auto& step : steps) {
            QVERIFY2(step.change(), step.what);
            ++expected;
            QTRY_VERIFY2_WITH_TIMEOUT(changed.size() >= expected, step.what, kWait);
            QCOMPARE(changed.size(), expected); // a burst is told once
        }

        // Another file in the folder (a lock file, a writer's temporary name) is not a change.
        QVERIFY(Write(folder + QStringLiteral("/Keys.lock"), ""));
        QTest::qWait(300);
        QCOMPARE(changed.size(), expected);
    }
};

QTEST_MAIN(WatchedFileTest)
#include "WatchedFileTest.moc"
