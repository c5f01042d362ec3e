// The desktop components on their own: the lock-key monitor, the block file copier, the
// ".pkey" association files and the scaled preview decoding.
#include "FakeDesktopServices.h"
#include "core/app/Engine.h"
#include "core/base/Errors.h"
#include "gui/app/JpegPreview.h"
#include "gui/desktop/PkeyAssociation.h"
#include "gui/desktop/TKeyState.h"
#include "gui/desktop/TVrCopyFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace lw::gui;
using lw::gui::test::FakeDesktopServices;

namespace {

QByteArray Read(const QString& path)
{
    QFile f(path);
    // An unreadable or missing file yields an empty array, so a comparison fails instead of the
    // test crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // QVERIFY returns from this void helper on failure, so nothing is written to a file that did
    // not open.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class DesktopComponentsTest : public QObject {
    Q_OBJECT
private slots:
    void keyStateReportsLockKeyDowns()
    {
        FakeDesktopServices services;
        TKeyState keys(services);
        QStringList fired;
        // Each callback gets the monitor as its sender; the Caps Lock callback checks that it is
        // this very object.
        keys.OnCapsLock = [&](TKeyState* sender) {
            QCOMPARE(sender, &keys);
            fired << QStringLiteral("caps");
        };
        keys.OnNumLock = [&](TKeyState*) { fired << QStringLiteral("num"); };
        keys.OnScrollLock = [&](TKeyState*) { fired << QStringLiteral("scroll"); };
        keys.OnInsert = [&](TKeyState*) { fired << QStringLiteral("insert"); };

        QWidget widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowActive(&widget));
        // The application became active: all four fire, in this order.
        QTRY_COMPARE(fired, QStringList({ "num", "scroll", "caps", "insert" }));
        fired.clear();
        QWindow* window = widget.windowHandle();
        QTest::keyPress(window, Qt::Key_CapsLock);
        QTest::keyRelease(window, Qt::Key_CapsLock);
        // The A key fires no callback; each lock key and Insert fires its own, in the order
        // pressed.
        QTest::keyClick(window, Qt::Key_A);
        QTest::keyClick(window, Qt::Key_Insert);
        QTest::keyClick(window, Qt::Key_NumLock);
        QTest::keyClick(window, Qt::Key_ScrollLock);
        QCOMPARE(fired, QStringList({ "caps", "insert", "num", "scroll" }));
        // Press and release of Caps Lock count as one press, since only the key-down is observed.
        QCOMPARE(services.capsLockPresses, 1);

        services.capsLock = true;
        // GetCapsLock reads the state from the services, not from the key events.
        QVERIFY(keys.GetCapsLock());
    }

    void copyFileInBlocks_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<qint64>>("progress");
        // Progress is reported as the running total after each 1,024-byte block; an empty file
        // reports 0 once.
        QTest::newRow("empty") << 0 << QList<qint64> { 0 };
        // An exact 1,024-byte file reports 1,024 twice: once for the full block and once more when
        // the copy ends.
        QTest::newRow("one block exactly") << 1024 << QList<qint64> { 1024, 1024 };
        // 2,100 bytes make two full blocks and a 52-byte rest: 1,024, 2,048, 2,100.
        QTest::newRow("two and a bit") << 2100 << QList<qint64> { 1024, 2048, 2100 };
    }

    void copyFileInBlocks()
    {
        QFETCH(int, size);
        QFETCH(QList<qint64>, progress);
        lw::test::TempDir dir;
        const QString source = QString::fromStdString(dir.File("source.pkey"));
        const QString dest = QString::fromStdString(dir.File("dest.pkey"));
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7);
        Write(source, bytes);
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1500000000);
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // A fixed modification time is set on the source; the copy must give the destination
            // the same time.
            QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        TVrCopyFile copy;
        copy.SourceFile = source;
        copy.DestFile = dest;
        QList<qint64> seen;
        int after = 0;
        copy.OnProgress = [&](TVrCopyFile*, int64_t total, bool&) { seen << total; };
        copy.AfterCopy = [&](TVrCopyFile*) { ++after; };
        copy.Execute();
        QCOMPARE(seen, progress);
        QCOMPARE(after, 1);
        QCOMPARE(Read(dest), bytes);
        QCOMPARE(QFileInfo(dest).lastModified(), stamp);
    }

    void copyFileStopsWhenAsked()
    {
        lw::test::TempDir dir;
        const QString source = QString::fromStdString(dir.File("source"));
        const QString dest = QString::fromStdString(dir.File("dest"));
        Write(source, QByteArray(5000, 'x'));
        Write(dest, "existing");

        TVrCopyFile copy;
        copy.SourceFile = source;
        copy.DestFile = dest;
        // With omEvent the copier asks BeforeOverwrite; answering false leaves the existing
        // destination as it was, and AfterCopy still runs once.
        copy.Overwrite = TVrOverwriteMode::omEvent;
        int after = 0;
        copy.BeforeOverwrite = [](TVrCopyFile*, bool& overwrite) { overwrite = false; };
        copy.AfterCopy = [&](TVrCopyFile*) { ++after; };
        copy.Execute();
        QCOMPARE(Read(dest), QByteArray("existing"));
        QCOMPARE(after, 1);

        // Cancelled from the progress event after two blocks: the destination stays as it was,
        // and a new one is not made.
        copy.BeforeOverwrite = nullptr;
        int blocks = 0;
        copy.OnProgress = [&blocks](TVrCopyFile* self, int64_t total, bool&) {
            ++blocks;
            // The totals run 1,024 and 2,048, so Terminate is called in the second progress call,
            // and the count of blocks stops at 2.
            if (total >= 2048)
                self->Terminate();
        };
        copy.Execute();
        QCOMPARE(blocks, 2);
        QCOMPARE(Read(dest), QByteArray("existing"));
        copy.DestFile = QString::fromStdString(dir.File("new"));
        // The same cancellation with a destination that did not exist must not leave a file
        // behind.
        copy.Execute();
        QVERIFY(!QFile::exists(copy.DestFile));
    }

    void copyFileFailuresReachTheCaller()
    {
        lw::test::TempDir dir;
        TVrCopyFile copy;
        copy.SourceFile = QString::fromStdString(dir.File("missing"));
        copy.DestFile = QString::fromStdString(dir.File("dest"));
        int after = 0;
        copy.AfterCopy = [&](TVrCopyFile*) { ++after; };
        // A missing source throws EFileError, AfterCopy still runs once, and no destination file
        // is created.
        QVERIFY_THROWS_EXCEPTION(lw::EFileError, copy.Execute());
        QCOMPARE(after, 1);
        QVERIFY(!QFile::exists(copy.DestFile));
    }

    void copyFileRefusesItsOwnSource_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("same name") << "same";
        QTest::newRow("another spelling") << "dots";
        QTest::newRow("symbolic link") << "symlink";
        QTest::newRow("hard link") << "hardlink";
    }

    void copyFileRefusesItsOwnSource()
    {
        // Opening the destination for writing would empty the source before it is read.
        QFETCH(QString, how);
        lw::test::TempDir dir;
        const QString source = QString::fromStdString(dir.File("Key.pkey"));
        const QByteArray bytes(3000, 'k');
        Write(source, bytes);
        QString dest = source;
        // "dir/./../<dir name>/Key.pkey" names the same file as the source through another path.
        if (how == QLatin1String("dots"))
            dest = QString::fromStdString(dir.Path().string()) + QStringLiteral("/./../")
                + QFileInfo(QString::fromStdString(dir.Path().string())).fileName() + QStringLiteral("/Key.pkey");
        else if (how == QLatin1String("symlink"))
            QVERIFY(QFile::link(source, dest = QString::fromStdString(dir.File("link.pkey"))));
        else if (how == QLatin1String("hardlink"))
            QCOMPARE(::link(QFile::encodeName(source).constData(),
                         QFile::encodeName(dest = QString::fromStdString(dir.File("hard.pkey"))).constData()),
                0);

        TVrCopyFile copy;
        copy.SourceFile = source;
        copy.DestFile = dest;
        int after = 0;
        copy.AfterCopy = [&](TVrCopyFile*) { ++after; };
        // Each of the four spellings must be refused with EFileError, and the source must keep its
        // 3,000 bytes.
        QVERIFY_THROWS_EXCEPTION(lw::EFileError, copy.Execute());
        QCOMPARE(after, 1);
        QCOMPARE(Read(source), bytes);
    }

    void copyFileRefusesASpecialSource()
    {
        // A device never ends: the copy would fill the disk.
        lw::test::TempDir dir;
        TVrCopyFile copy;
        copy.SourceFile = QStringLiteral("/dev/zero");
        copy.DestFile = QString::fromStdString(dir.File("dest"));
        QVERIFY_THROWS_EXCEPTION(lw::EFileError, copy.Execute());
        QVERIFY(!QFile::exists(copy.DestFile));
    }

    void copyFileAfterCopyFailureReachesTheCaller()
    {
        lw::test::TempDir dir;
        const QString source = QString::fromStdString(dir.File("source"));
        Write(source, "key");
        TVrCopyFile copy;
        copy.SourceFile = source;
        copy.DestFile = QString::fromStdString(dir.File("dest"));
        copy.AfterCopy = [](TVrCopyFile*) { throw std::runtime_error("after copy"); };
        // After a copy that worked, the callback's own failure is what the caller hears.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, copy.Execute());
        QCOMPARE(Read(copy.DestFile), QByteArray("key"));

        // After a failed copy, the copy's failure is, whatever the callback does.
        copy.SourceFile = QString::fromStdString(dir.File("missing"));
        try {
            copy.Execute();
            QFAIL("the copy of a missing file went through");
        } catch (const lw::EFileError&) {
        }
    }

    void associationIsWrittenWhenMissingOrDifferent()
    {
        lw::test::TempDir dir;
        const QString home = QString::fromStdString(dir.Path().string());
        const QString entry = home + QStringLiteral("/applications/lanternwick.desktop");
        const QString mime = home + QStringLiteral("/mime/packages/lanternwick-pkey.xml");

        // The return value tells whether anything was written: true on the first write, false when
        // the content is already the same.
        QVERIFY(WritePkeyAssociation(home, QStringLiteral("/opt/lantern wick/lanternwick"), false));
        // The executable path contains a space, so it is quoted in the Exec line, followed by the
        // %f file argument.
        QVERIFY(Read(entry).contains("Exec=\"/opt/lantern wick/lanternwick\" %f\n"));
        QVERIFY(Read(entry).contains("MimeType=application/x-lanternwick-pkey;"));
        QVERIFY(Read(mime).contains("<glob pattern=\"*.pkey\"/>"));
        QVERIFY(QFile::exists(home + QStringLiteral("/icons/hicolor/scalable/apps/lanternwick.svg")));

        const QDateTime written = QFileInfo(entry).lastModified();
        QVERIFY(!WritePkeyAssociation(home, QStringLiteral("/opt/lantern wick/lanternwick"), false));
        // The unchanged second call must not rewrite the file, so its modification time stays the
        // same.
        QCOMPARE(QFileInfo(entry).lastModified(), written);

        // A different executable path counts as different content and is written again.
        QVERIFY(WritePkeyAssociation(home, QStringLiteral("/usr/bin/lanternwick"), false));
        QVERIFY(Read(entry).contains("Exec=\"/usr/bin/lanternwick\" %f\n"));

        // A folder that cannot be written is not an error for the caller.
        Write(QString::fromStdString(dir.File("blocker")), "x");
        // A plain file used as the home folder stops the subfolders from being made; the call
        // returns false and does not throw.
        QVERIFY(!WritePkeyAssociation(QString::fromStdString(dir.File("blocker")), "/p", false));
    }

    void desktopExecQuoting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/lanternwick"
                               << "\"/usr/bin/lanternwick\"";
        // A quote, a dollar sign and a backslash each get a backslash inside the quotes, and every
        // backslash is then doubled again for the file's string escaping, so /a"b$c becomes
        // "/a\\"b\\$c".
        QTest::newRow("quote and dollar") << "/a\"b$c"
                                          << "\"/a\\\\\"b\\\\$c\"";
        // One backslash becomes two, and two become four: /a\b is written as "/a\\\\b".
        QTest::newRow("backslash") << "/a\\b"
                                   << "\"/a\\\\\\\\b\"";
    }

    void desktopExecQuoting()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(DesktopExec(path), exec);
    }

    void previewScaleCoversTheShownSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<int>("scale");
        // The scale counts eighths of the picture and is the smallest that still covers the
        // target: 6000 / 8 = 750 and 4000 / 8 = 500 cover 205 x 124, so 1.
        QTest::newRow("24 megapixels into the preview") << QSize(6000, 4000) << QSize(205, 124) << 1;
        // At 1/8 the picture is 200 x 125, and 200 is less than 205, so 2/8 (400 x 250) is needed.
        QTest::newRow("just above an eighth") << QSize(1600, 1000) << QSize(205, 124) << 2;
        // 160 x 120 is already smaller than the target, so it is decoded at 8/8, whole.
        QTest::newRow("small picture stays whole") << QSize(160, 120) << QSize(205, 124) << 8;
        // 750 is less than 820, so 2/8 gives 1500 x 1000.
        QTest::newRow("at twice the scale") << QSize(6000, 4000) << QSize(820, 496) << 2;
    }

    void previewScaleCoversTheShownSize()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, target);
        QFETCH(int, scale);
        QCOMPARE(PreviewScale(picture, target), scale);
    }

    void previewDecodesEveryKindOfPicture_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("decodes");
        for (const char* name : { "baseline.jpg", "progressive.jpg", "grayscale.jpg", "cmyk.jpg", "arithmetic.jpg",
                 "restart.jpg", "exif.jpg", "truncated.jpg" })
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        QTest::newRow("not-a-jpeg.jpg") << "not-a-jpeg.jpg" << false;
        QTest::newRow("missing file") << "no-such-file.jpg" << false;
    }

    void previewDecodesEveryKindOfPicture()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, decodes);
        const QImage image = DecodePreview(lw::test::FixturePath(fixture.toStdString()), QSize(40, 30));
        QCOMPARE(!image.isNull(), decodes);
        if (decodes) {
            // The decoded image covers the 40 x 30 target and stays under 160 wide, so it was
            // decoded scaled down, not whole.
            QVERIFY(image.width() >= 40 && image.height() >= 30);
            QVERIFY(image.width() < 160); // scaled down, not decoded whole
        }
    }

    // A 4.5 KB picture that claims a huge size opens without a preview instead of taking
    // gigabytes, and the picture is still a picture HIDE and SHOW work on.
    void previewWithinAMemoryBound_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("progressive as it is") << "progressive.jpg" << 0 << true;
        QTest::newRow("progressive claiming 20 000 x 20 000") << "progressive.jpg" << 20000 << false;
        // Within the pixel bound: only the memory limit stops it.
        QTest::newRow("progressive claiming 15 000 x 15 000") << "progressive.jpg" << 15000 << false;
        QTest::newRow("baseline claiming 20 000 x 20 000") << "baseline.jpg" << 20000 << false;
    }

    void previewWithinAMemoryBound()
    {
        QFETCH(QString, fixture);
        QFETCH(int, side);
        QFETCH(bool, decodes);
        lw::test::TempDir dir;
        const std::string path = dir.File("claimed.jpg");
        std::string bytes = lw::test::ReadFileBytes(lw::test::FixturePath(fixture.toStdString()));
        if (side > 0) {
            size_t frame = std::string::npos;
            // The first baseline (FF C0) or progressive (FF C2) frame header is located; std::min
            // keeps whichever comes first, because a marker that is absent gives npos.
            for (const char* marker : {"\xFF\xC0", "\xFF\xC2"})
                frame = std::min(frame, bytes.find(marker));
            QVERIFY(frame != std::string::npos);
            // In the frame header, after two marker bytes, two length bytes and one precision
            // byte, the height starts at offset 5 and the width at offset 7, each big-endian.
            for (size_t at : {frame + 5, frame + 7}) {
                bytes[at] = char(side >> 8);
                bytes[at + 1] = char(side & 0xFF);
            }
        }
        lw::test::WriteFileBytes(path, bytes);
        QCOMPARE(!DecodePreview(path, QSize(205, 124)).isNull(), decodes);

        lw::HideRequest hide;
        hide.picturePath = path;
        hide.message = "still a picture";
        hide.password = "correct horse";
        // Even with a preview refused, hiding a message in the picture and showing it with the
        // same password must still work.
        QVERIFY(lw::Hide(hide).ok());
        lw::ShowRequest show;
        show.picturePath = path;
        show.password = "correct horse";
        QCOMPARE(QString::fromStdString(lw::Show(show).text), QStringLiteral("still a picture"));
    }

    void cmykPreviewHasColours()
    {
        // The CMYK fixture is the same rose as baseline.jpg: both previews are reddish.
        for (const char* name : { "cmyk.jpg", "baseline.jpg" }) {
            const QImage image = DecodePreview(lw::test::FixturePath(name), QSize(140, 92));
            // Scaling to a single pixel averages the whole preview into one colour.
            const QColor c = image.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(0, 0);
            QVERIFY2(c.red() > c.blue(), name);
        }
    }
};

QTEST_MAIN(DesktopComponentsTest)
#include "DesktopComponentsTest.moc"
