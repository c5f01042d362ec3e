// Opening, dropping, clearing and erasing the picture of the main window, help and website.
#include "WindowHarness.h"
#include "core/app/Engine.h"
#include "gui/desktop/TVrHyperLink.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using lw::gui::test::WindowHarness;

namespace {

bool PreviewShown(const WindowHarness& h)
{
    return !h.ui->preview->pixmap().isNull();
}

// A missing or unreadable file gives an empty array.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Points the desktop's data folder (where its trash lives) into the harness's folder while
// it is alive.
struct DataHome {
    // Without usable, an empty file is made at the folder's path, so no trash folder can be
    // created below it.
    explicit DataHome(const WindowHarness& h, bool usable = true)
        : folder(QString::fromStdString(h.dir.File("data")))
        , before(qgetenv("XDG_DATA_HOME"))
    {
        if (usable)
            QDir().mkpath(folder);
        else
            QFile(folder).open(QIODevice::WriteOnly);
        // The variable is set only after the folder or file exists.
        qputenv("XDG_DATA_HOME", folder.toLocal8Bit());
    }
    ~DataHome()
    {
        // A null array means the variable was unset before, so it is removed rather than set to
        // empty.
        if (before.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", before);
    }
    QString folder;
    QByteArray before;
};

} // namespace

class PictureTest : public QObject {
    Q_OBJECT
private slots:
    void openTakesNameSizeAndPreview()
    {
        WindowHarness h;
        const QString path = h.Picture("baseline.jpg");
        h.Open(path);
        // back() is the filter given to the most recent open request.
        QCOMPARE(h.services.openFilters.back(), QStringLiteral("Image file JPEG|*.jpg;*.jpeg"));
        QCOMPARE(h.window->picturePath(), path);
        QCOMPARE(h.ui->pictureEdit->text(), QStringLiteral("baseline.jpg"));
        QCOMPARE(h.window->fileSize(), 3464);
        QVERIFY(PreviewShown(h));
        // The preview pixmap is scaled to the label's size in device-independent pixels.
        QCOMPARE(h.ui->preview->pixmap().deviceIndependentSize().toSize(), h.ui->preview->size());
        QVERIFY(h.ui->erasePictureAction->isEnabled());
    }

    void pictureThatDoesNotDecodeLeavesThePreviewEmpty()
    {
        WindowHarness h;
        const QString path = h.Picture("not-a-jpeg.jpg");
        h.Open(path);
        QCOMPARE(h.window->picturePath(), path);
        QCOMPARE(h.ui->pictureEdit->text(), QStringLiteral("not-a-jpeg.jpg"));
        QCOMPARE(h.window->fileSize(), 6799);
        // A file that does not decode still sets path, name and size; only the preview stays
        // empty.
        QVERIFY(!PreviewShown(h));
    }

    void cancelledOpenChangesNothing()
    {
        WindowHarness h;
        h.ui->openButton->click(); // cancelled with no picture yet
        QCOMPARE(h.ui->pictureEdit->text(), QStringLiteral("Select a picture"));
        QVERIFY(!h.ui->erasePictureAction->isEnabled());

        const QString path = h.Picture("baseline.jpg");
        h.Open(path);
        h.ui->openButton->click(); // cancelled
        QCOMPARE(h.ui->pictureEdit->text(), QStringLiteral("baseline.jpg"));
        QVERIFY(PreviewShown(h));
        QVERIFY(h.ui->erasePictureAction->isEnabled());
        QCOMPARE(h.window->picturePath(), path);
        QCOMPARE(h.window->fileSize(), 3464);

        // HIDE works on the picture the window shows.
        LW_REQUIRE_ENGINE();
        h.ui->textEdit->setPlainText(QStringLiteral("kept"));
        h.ui->passwordEdit->setText(QStringLiteral("secret"));
        h.ui->hideButton->click();
        // No box may appear; on failure the last box's text is shown.
        QVERIFY2(h.services.boxes.empty(), qPrintable(h.services.LastText()));
        // The hidden text is found in the file at the window's path, so HIDE wrote into the
        // picture being shown.
        QVERIFY(lw::Inspect(path.toStdString()).hasMessage);
    }

    void droppedPictureOpensLikeOpen()
    {
        WindowHarness h;
        const QString path = h.Picture("progressive.jpg");
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(path) });
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Acceptance is cleared before sending, so isAccepted afterwards reflects only the
        // window's decision.
        enter.setAccepted(false);
        QApplication::sendEvent(h.window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h.window.get(), &drop);
        QCOMPARE(h.window->picturePath(), path);
        QCOMPARE(h.ui->pictureEdit->text(), QStringLiteral("progressive.jpg"));
        QCOMPARE(h.window->fileSize(), 4488);
        QVERIFY(PreviewShown(h));

        QMimeData text;
        // This copy carries a .txt name, and the window refuses the drag before any drop.
        text.setUrls({ QUrl::fromLocalFile(h.Picture("baseline.jpg", "notes.txt")) });
        QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        refused.setAccepted(false);
        QApplication::sendEvent(h.window.get(), &refused);
        QVERIFY(!refused.isAccepted());
    }

    void clearAllEmptiesTheWindow()
    {
        WindowHarness h;
        h.Open(h.Picture("baseline.jpg"));
        h.ui->passwordEdit->setText(QStringLiteral("secret"));
        h.ui->destinationEdit->setText(QStringLiteral("out"));
        h.ui->textEdit->setPlainText(QStringLiteral("text"));
        h.ui->clearAllAction->trigger();
        QCOMPARE(h.ui->passwordEdit->text(), QString());
        QCOMPARE(h.ui->destinationEdit->text(), QString());
        QCOMPARE(h.ui->textEdit->toPlainText(), QString());
        QCOMPARE(h.ui->pictureEdit->text(), QStringLiteral("Select a picture"));
        QVERIFY(!PreviewShown(h));
        QCOMPARE(h.window->statusText(), QString());
        // With the text emptied, the title reports the full count of characters still available.
        QCOMPARE(h.ui->textGroup->title(), QStringLiteral("Text ~ 30 000 characters resting"));
        QCOMPARE(h.window->picturePath(), QString());
        QCOMPARE(h.window->destinationPath(), QString());
        QCOMPARE(h.window->fileSize(), 0);
        QVERIFY(!h.window->hidden());
    }

    void erasePictureAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }

    void erasePictureAsksFirst()
    {
        QFETCH(bool, yes);
        WindowHarness h;
        // The data home is kept for the whole test so the trash is made inside the harness folder.
        const DataHome data(h);
        const QString path = h.Picture("baseline.jpg");
        const QByteArray bytes = Bytes(path);
        h.Open(path);
        // The answer is queued before the action, which takes it when the confirmation is asked.
        h.services.confirmAnswers.push_back(yes);
        h.ui->erasePictureAction->trigger();
        QCOMPARE(h.services.LastText(), QStringLiteral("Are you shure you want to erase this picture ?"));
        QCOMPARE(QFile::exists(path), !yes);
        // Erased into the desktop's trash, whole, with the note that lets it be put back.
        const QString trashed = data.folder + QStringLiteral("/Trash/files/baseline.jpg");
        QCOMPARE(QFile::exists(trashed), yes);
        if (yes) {
            QCOMPARE(Bytes(trashed), bytes);
            // The info entry beside the file follows the freedesktop trash layout and records
            // where the file came from.
            QVERIFY(QFile::exists(data.folder + QStringLiteral("/Trash/info/baseline.jpg.trashinfo")));
        }
        // Yes clears the window's picture; No leaves path, name, preview and the erase action as
        // they were.
        QCOMPARE(h.window->picturePath(), yes ? QString() : path);
        QCOMPARE(h.ui->pictureEdit->text(), yes ? QStringLiteral("Select a picture") : QStringLiteral("baseline.jpg"));
        QCOMPARE(PreviewShown(h), !yes);
        QCOMPARE(h.ui->erasePictureAction->isEnabled(), !yes);
    }

    void eraseWithoutATrashDeletes()
    {
        WindowHarness h;
        // A data home that is a file: no trash can be made there.
        const DataHome data(h, /*usable=*/false);
        const QString path = h.Picture("baseline.jpg");
        h.Open(path);
        h.services.confirmAnswers.push_back(true);
        h.ui->erasePictureAction->trigger();
        // Only the confirmation box appears: the file is deleted directly, with no error box.
        QCOMPARE(h.services.boxes.size(), size_t(1));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(h.window->picturePath(), QString());
    }

    void failedEraseIsReported()
    {
        WindowHarness h;
        const QString path = h.Picture("baseline.jpg");
        h.Open(path);
        // The file is removed behind the window's back, so the erase after a Yes fails.
        QFile::remove(path);
        h.services.confirmAnswers.push_back(true);
        h.ui->erasePictureAction->trigger();
        // Two boxes: the confirmation and then the error.
        QCOMPARE(h.services.boxes.size(), size_t(2));
        QCOMPARE(h.services.boxes.back().kind, lw::gui::test::FakeDesktopServices::BoxKind::Error);
        QVERIFY(h.services.LastText().startsWith(QStringLiteral("The picture could not be erased: ")));
        // A failed erase keeps the window's picture path.
        QCOMPARE(h.window->picturePath(), path);
    }

    void helpAndWebsiteGoToTheDesktop()
    {
        WindowHarness h;
        const QString help = QString::fromStdString(h.dir.File("help"));
        QDir().mkpath(help);
        for (const char* page : { "Help.html", "Aide.html" })
            QFile(help + u'/' + QLatin1String(page)).open(QIODevice::WriteOnly);
        h.window->setHelpFolder(help);
        h.ui->helpAction->trigger();
        QCOMPARE(h.services.openedDocuments.back(), help + QStringLiteral("/Help.html"));
        // Switching to French makes the help open the French page.
        h.ui->frenchButton->click();
        h.ui->helpAction->trigger();
        QCOMPARE(h.services.openedDocuments.back(), help + QStringLiteral("/Aide.html"));
        h.ui->websiteAction->trigger();
        QVERIFY(h.services.openedDocuments.back().startsWith(QStringLiteral("https://")));
        QVERIFY(h.services.boxes.empty());
    }

    void pagesThatDoNotOpenAreReported()
    {
        WindowHarness h;
        // This folder is never created, so the help page cannot be found.
        const QString help = QString::fromStdString(h.dir.File("no-help"));
        h.window->setHelpFolder(help);
        h.ui->helpAction->trigger();
        QVERIFY(h.services.openedDocuments.empty());
        QCOMPARE(h.services.Texts(),
            QStringList({ QStringLiteral("This page could not be opened:\n") + help + QStringLiteral("/Help.html") }));
        QCOMPARE(h.services.boxes.back().kind, lw::gui::test::FakeDesktopServices::BoxKind::Error);

        // With documentsOpen false, the services report every open as failed, the website
        // included.
        h.services.documentsOpen = false;
        h.ui->frenchButton->click();
        // The link reports a failure like the menu action, in the current language.
        QTest::mouseClick(h.ui->websiteLink, Qt::LeftButton);
        QVERIFY(h.services.LastText().startsWith(QStringLiteral("Cette page n'a pas pu être ouverte :\nhttps://")));
        h.ui->websiteAction->trigger();
        // Three boxes: the missing help page, the link and the website action.
        QCOMPARE(h.services.boxes.size(), size_t(3));
    }
};

QTEST_MAIN(PictureTest)
#include "PictureTest.moc"
