// The language switch beyond the program's own captions: Qt's texts follow it.
#include "gui/desktop/QtCatalogue.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace lw::gui;

class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void qtButtonsFollowTheLanguage()
    {
        auto buttons = [] {
            QMessageBox box(
                QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No);
            return QStringList { box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text() };
        };
        QCOMPARE(buttons(), QStringList({ "&Yes", "&No" }));
        QVERIFY(UseQtTexts(lw::Language::French));
        QCOMPARE(buttons(), QStringList({ "&Oui", "&Non" }));
        // Asked twice, the catalogue is installed once: one English switch undoes it.
        QVERIFY(UseQtTexts(lw::Language::French));
        QVERIFY(UseQtTexts(lw::Language::English));
        QCOMPARE(buttons(), QStringList({ "&Yes", "&No" }));
    }
};

QTEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
