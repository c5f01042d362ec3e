// The Qt implementation of the desktop services, where a test can drive it headless.
#include "gui/desktop/QtDesktopServices.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class QtServicesTest : public QObject {
    Q_OBJECT
private slots:
    void confirmationsDefaultToNo()
    {
        lw::gui::QtDesktopServices services;
        QString defaultButton;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (box->defaultButton())
                defaultButton = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QVERIFY(!services.Confirm(nullptr, QStringLiteral("Are you shure you want to erase this picture ?")));
        QCOMPARE(
            defaultButton, QMessageBox(QMessageBox::Question, {}, {}, QMessageBox::No).button(QMessageBox::No)->text());
    }
};

QTEST_MAIN(QtServicesTest)
#include "QtServicesTest.moc"
