// Opening, dropping, clearing and erasing the picture of the main window, help and website.
#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "WindowHarness.h"

using lw::gui::test::WindowHarness;

namespace {

bool PreviewShown(const lw::gui::TLanternwick& w) { return !w.Image1->pixmap().isNull(); }

}  // namespace

class PictureTest : public QObject {
    Q_OBJECT
private slots:
    void openTakesNameSizeAndPreview()
    {
        WindowHarness h;
        const QString path = h.Picture("baseline.jpg");
        h.Open(path);
        QCOMPARE(h.services.openFilters.back(), QStringLiteral("Image file JPEG (*.jpg)|*.jpg;*.jpeg"));
        QCOMPARE(h.window->PicturePath(), path);
        QCOMPARE(h.window->Edit2->text(), QStringLiteral("baseline.jpg"));
        QCOMPARE(h.window->FileSize(), 3464);
        QVERIFY(PreviewShown(*h.window));
        QCOMPARE(h.window->Image1->pixmap().deviceIndependentSize().toSize(), h.window->Image1->size());
        QVERIFY(h.window->ErasePicture1->isEnabled());
    }

    void pictureThatDoesNotDecodeLeavesThePreviewEmpty()
    {
        WindowHarness h;
        const QString path = h.Picture("not-a-jpeg.jpg");
        h.Open(path);
        QCOMPARE(h.window->PicturePath(), path);
        QCOMPARE(h.window->Edit2->text(), QStringLiteral("not-a-jpeg.jpg"));
        QCOMPARE(h.window->FileSize(), 6799);
        QVERIFY(!PreviewShown(*h.window));
    }

    void cancelledOpenKeepsTheEarlierPicture()
    {
        WindowHarness h;
        const QString path = h.Picture("baseline.jpg");
        h.Open(path);
        h.window->Button1->click();  // cancelled
        QCOMPARE(h.window->Edit2->text(), QStringLiteral("Select a picture"));
        QVERIFY(!PreviewShown(*h.window));
        QVERIFY(!h.window->ErasePicture1->isEnabled());
        QCOMPARE(h.window->PicturePath(), path);
        QCOMPARE(h.window->FileSize(), 3464);
    }

    void droppedPictureOpensLikeOpen()
    {
        WindowHarness h;
        const QString path = h.Picture("progressive.jpg");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QApplication::sendEvent(h.window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h.window.get(), &drop);
        QCOMPARE(h.window->PicturePath(), path);
        QCOMPARE(h.window->Edit2->text(), QStringLiteral("progressive.jpg"));
        QCOMPARE(h.window->FileSize(), 4488);
        QVERIFY(PreviewShown(*h.window));

        QMimeData text;
        text.setUrls({QUrl::fromLocalFile(h.Picture("baseline.jpg", "notes.txt"))});
        QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        refused.setAccepted(false);
        QApplication::sendEvent(h.window.get(), &refused);
        QVERIFY(!refused.isAccepted());
    }

    void clearAllEmptiesTheWindow()
    {
        WindowHarness h;
        h.Open(h.Picture("baseline.jpg"));
        h.window->Edit1->setText(QStringLiteral("secret"));
        h.window->Edit3->setText(QStringLiteral("out"));
        h.window->Memo1->setPlainText(QStringLiteral("text"));
        h.window->ClearAll1->trigger();
        QCOMPARE(h.window->Edit1->text(), QString());
        QCOMPARE(h.window->Edit3->text(), QString());
        QCOMPARE(h.window->Memo1->toPlainText(), QString());
        QCOMPARE(h.window->Edit2->text(), QStringLiteral("Select a picture"));
        QVERIFY(!PreviewShown(*h.window));
        QCOMPARE(h.window->StatusText(), QString());
        QCOMPARE(h.window->GroupBox1->title(), QStringLiteral("Text ~ 30 000 characters resting"));
        QCOMPARE(h.window->PicturePath(), QString());
        QCOMPARE(h.window->DestinationPath(), QString());
        QCOMPARE(h.window->FileSize(), 0);
        QCOMPARE(h.window->HiddenFlag(), 0);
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
        const QString path = h.Picture("baseline.jpg");
        h.Open(path);
        h.services.confirmAnswers.push_back(yes);
        h.window->ErasePicture1->trigger();
        QCOMPARE(h.services.LastText(), QStringLiteral("Are you shure you want to erase this picture ?"));
        QCOMPARE(QFile::exists(path), !yes);
        QCOMPARE(h.window->PicturePath(), yes ? QString() : path);
        QCOMPARE(h.window->Edit2->text(), yes ? QStringLiteral("Select a picture") : QStringLiteral("baseline.jpg"));
        QCOMPARE(PreviewShown(*h.window), !yes);
        QCOMPARE(h.window->ErasePicture1->isEnabled(), !yes);
    }

    void failedEraseIsReported()
    {
        WindowHarness h;
        const QString path = h.Picture("baseline.jpg");
        h.Open(path);
        QFile::remove(path);
        h.services.confirmAnswers.push_back(true);
        h.window->ErasePicture1->trigger();
        QCOMPARE(h.services.boxes.size(), size_t(2));
        QCOMPARE(h.services.boxes.back().kind, lw::gui::test::FakeDesktopServices::BoxKind::Error);
        QVERIFY(h.services.LastText().startsWith(QStringLiteral("The picture could not be erased: ")));
        QCOMPARE(h.window->PicturePath(), path);
    }

    void helpAndWebsiteGoToTheDesktop()
    {
        WindowHarness h;
        h.window->Help1->trigger();
        QVERIFY(h.services.openedDocuments.back().endsWith(QStringLiteral("/Help.html")));
        h.window->BitBtn3Click();
        h.window->Help1->trigger();
        QVERIFY(h.services.openedDocuments.back().endsWith(QStringLiteral("/Aide.html")));
        h.window->Website1->trigger();
        QVERIFY(h.services.openedDocuments.back().startsWith(QStringLiteral("https://")));
    }
};

QTEST_MAIN(PictureTest)
#include "PictureTest.moc"
