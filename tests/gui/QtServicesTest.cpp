// The Qt implementation of the desktop services, where a test can drive it headless.
#include "gui/desktop/QtDesktopServices.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

class QtServicesTest : public QObject {
    Q_OBJECT
private slots:
    void confirmationsDefaultToNo()
    {
        lw::gui::QtDesktopServices services;
        QString defaultButton;
        // A zero-delay timer runs inside the modal loop that Confirm opens, so it finds the box
        // already on screen.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (box->defaultButton())
                defaultButton = box->defaultButton()->text();
            // Return presses the default button, so a false result shows that the default answer
            // is No.
            QTest::keyClick(box, Qt::Key_Return);
        });
        QVERIFY(!services.Confirm(nullptr, QStringLiteral("Are you shure you want to erase this picture ?")));
        QCOMPARE(
            defaultButton, QMessageBox(QMessageBox::Question, {}, {}, QMessageBox::No).button(QMessageBox::No)->text());
    }

    void boxesShowMarkupAsTyped()
    {
        // A key name from someone else's ".pkey" file, as the delete question would carry it.
        const QString text = QStringLiteral("Delete the public key of <b>Ann</b><br><a href=\"x\">Yes</a> - a@b?");
        lw::gui::QtDesktopServices services;
        const std::function<void()> kinds[] = {
            [&] { services.ShowError(nullptr, text); },
            [&] { services.ShowInformation(nullptr, text); },
            [&] { services.Confirm(nullptr, text); },
        };
        for (const auto& show : kinds) {
            // The format starts as rich text so that a box never found fails the check.
            Qt::TextFormat format = Qt::RichText;
            QString shown;
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                format = box->textFormat();
                if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                    shown = label->textFormat() == Qt::PlainText ? label->text() : QString();
                // Each box is closed with No, so the loop moves on to the next kind.
                box->done(QMessageBox::No);
            });
            show();
            QCOMPARE(format, Qt::PlainText);
            QCOMPARE(shown, text);
        }
    }
};

QTEST_MAIN(QtServicesTest)
#include "QtServicesTest.moc"
