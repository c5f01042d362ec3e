// The lock-key monitor over a scripted keyboard: reading, setting, saving and restoring the
// four toggle keys, a lock that changes at the key's release, and the states that the key
// events alone can tell.
#include "FakeDesktopServices.h"
#include "gui/desktop/TKeyState.h"
#include "gui/desktop/TrackedLockKeys.h"

#include <QKeyEvent>
#include <QTest>
#include <QWidget>

using namespace lw::gui;
using lw::gui::test::FakeDesktopServices;

// Checks the lock-key monitor in three ways. The first slot sets the lock fields of
// FakeDesktopServices, reads them through a TKeyState built over those services, then saves,
// changes and restores them, checking what reaches the fields. The second shows a widget, sends
// Caps Lock presses and releases to its window, and records what the OnCapsLock callback reads at
// each notification. The data-driven third feeds lists of QKeyEvent objects to a TrackedLockKeys
// and compares the three-valued result of Read for each key.
class LockKeysTest : public QObject {
    Q_OBJECT
private slots:
    void readsSetsSavesAndRestores()
    {
        FakeDesktopServices services;
        // TKeyState holds the services by reference, so the field changes below are what its reads
        // and writes see.
        TKeyState keys(services);
        // Scroll Lock is not set here and keeps the services' starting value, which the checks
        // below compare with std::nullopt.
        services.capsLock = true;
        services.numLock = true;
        services.insert = true;
        // Nothing read yet: every last-read state is off.
        for (LockKey key : { LockKey::CapsLock, LockKey::NumLock, LockKey::ScrollLock, LockKey::Insert })
            QVERIFY(!keys.State(key));

        // Each Get call reads the services and updates the last-read state, as the State check
        // after these calls shows.
        QVERIFY(keys.GetCapsLock());
        QVERIFY(keys.GetNumLock());
        QVERIFY(keys.GetInsert());
        // Scroll Lock cannot be told here: off for the yes/no question, unknown when asked.
        QVERIFY(!keys.GetScrollLock());
        QCOMPARE(keys.ReadLock(LockKey::ScrollLock), std::nullopt);
        QVERIFY(keys.State(LockKey::CapsLock));

        // The snapshot holds Caps, Num and Insert on and Scroll Lock unknown.
        keys.SaveState();
        QVERIFY(keys.SetCapsLock(true)); // already on: stays on
        QVERIFY(services.capsLock);
        // A true result means the services took the new value, and State follows it at once.
        QVERIFY(keys.SetCapsLock(false));
        QVERIFY(!services.capsLock);
        QVERIFY(!keys.State(LockKey::CapsLock));
        QVERIFY(keys.SetNumLock(false));
        QVERIFY(keys.SetInsert(false));
        // A key that cannot be set returns false and leaves the services' value untouched.
        QVERIFY(!keys.SetScrollLock(true)); // the platform cannot set it
        QCOMPARE(services.scrollLock, std::nullopt);

        // Only the known saved states are written back, so the three that were switched off come
        // on again.
        keys.RestoreState();
        QVERIFY(services.capsLock);
        QCOMPARE(services.numLock, std::optional<bool>(true));
        QVERIFY(services.insert);
        QCOMPARE(services.scrollLock, std::nullopt); // unknown when saved: left alone
    }

    void lockSwitchedOffAtTheReleaseIsReportedThen()
    {
        FakeDesktopServices services;
        TKeyState keys(services);
        QStringList seen;
        // The callback reads the lock through the sender at each notification, so each entry is
        // the state the services hold at that moment.
        keys.OnCapsLock = [&](TKeyState* sender) {
            seen << (sender->GetCapsLock() ? QStringLiteral("on") : QStringLiteral("off"));
        };
        QWidget widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // Anything recorded while the window appears is dropped, so the comparisons count only the
        // key events below.
        seen.clear();
        QWindow* window = widget.windowHandle();

        // Switched on at the press (as X11 does): one notification.
        services.capsLock = true;
        // The state is already on at the press, so the press reports on and the release, seeing no
        // change, adds nothing.
        QTest::keyPress(window, Qt::Key_CapsLock);
        QTest::keyRelease(window, Qt::Key_CapsLock);
        QCOMPARE(seen, QStringList({ "on" }));

        // Switched off only at the release: the press still reads on, the release tells off.
        seen.clear();
        QTest::keyPress(window, Qt::Key_CapsLock);
        // The change comes between press and release, so the press still reports on and the
        // release reports off.
        services.capsLock = false;
        QTest::keyRelease(window, Qt::Key_CapsLock);
        QCOMPARE(seen, QStringList({ "on", "off" }));
    }

    void trackedStatesFromKeyEvents_data()
    {
        // The events are allocated here and deleted by the test slot once observed.
        QTest::addColumn<QList<QKeyEvent*>>("events");
        QTest::addColumn<std::optional<bool>>("caps");
        QTest::addColumn<std::optional<bool>>("num");
        QTest::addColumn<bool>("insert");
        // Modifiers default to none and text to empty, as a key with no printable character would
        // send.
        auto press = [](int key, Qt::KeyboardModifiers mods = {}, const QString& text = {}) {
            return new QKeyEvent(QEvent::KeyPress, key, mods, text);
        };
        const auto none = std::optional<bool>();
        const auto on = std::optional<bool>(true);
        const auto off = std::optional<bool>(false);
        QTest::newRow("nothing seen") << QList<QKeyEvent*> {} << none << none << false;
        QTest::newRow("Caps Lock pressed, start unknown")
            << QList<QKeyEvent*> { press(Qt::Key_CapsLock) } << none << none << false;
        QTest::newRow("lower-case letter") << QList<QKeyEvent*> { press(Qt::Key_A, {}, "a") } << off << none << false;
        QTest::newRow("upper-case letter") << QList<QKeyEvent*> { press(Qt::Key_A, {}, "A") } << on << none << false;
        // With Shift held, the letter's case is inverted: an upper-case A under Shift means Caps
        // Lock is off.
        QTest::newRow("upper case with Shift")
            << QList<QKeyEvent*> { press(Qt::Key_A, Qt::ShiftModifier, "A") } << off << none << false;
        QTest::newRow("lower case with Shift")
            << QList<QKeyEvent*> { press(Qt::Key_A, Qt::ShiftModifier, "a") } << on << none << false;
        QTest::newRow("a digit tells nothing")
            << QList<QKeyEvent*> { press(Qt::Key_1, {}, "1") } << none << none << false;
        QTest::newRow("Ctrl+letter tells nothing")
            << QList<QKeyEvent*> { press(Qt::Key_A, Qt::ControlModifier, "\x01") } << none << none << false;
        // The lower-case letter gives off, and the Caps Lock press then toggles that known state
        // to on; with an unknown start, as in the earlier row, the press leaves it unknown.
        QTest::newRow("letter, then Caps Lock")
            << QList<QKeyEvent*> { press(Qt::Key_E, {}, QString::fromUtf8("é")), press(Qt::Key_CapsLock) } << on << none
            << false;
        // A keypad key that types a digit gives Num Lock on; Keypad Home with no text gives it
        // off.
        QTest::newRow("keypad digit") << QList<QKeyEvent*> { press(Qt::Key_7, Qt::KeypadModifier, "7") } << none << on
                                      << false;
        QTest::newRow("keypad Home") << QList<QKeyEvent*> { press(Qt::Key_Home, Qt::KeypadModifier) } << none << off
                                     << false;
        QTest::newRow("shifted keypad key tells nothing")
            << QList<QKeyEvent*> { press(Qt::Key_Home, Qt::KeypadModifier | Qt::ShiftModifier) } << none << none
            << false;
        // The digit gives on and the Num Lock press toggles it to off.
        QTest::newRow("keypad digit, then Num Lock") << QList<QKeyEvent*> { press(Qt::Key_7, Qt::KeypadModifier, "7"),
            press(Qt::Key_NumLock) } << none << off << false;
        // Insert starts off in every row, so three presses end on.
        QTest::newRow("Insert twice and once")
            << QList<QKeyEvent*> { press(Qt::Key_Insert), press(Qt::Key_Insert), press(Qt::Key_Insert) } << none << none
            << true;
        QTest::newRow("a release changes nothing")
            << QList<QKeyEvent*> { new QKeyEvent(QEvent::KeyRelease, Qt::Key_Insert, {}) } << none << none << false;
    }

    void trackedStatesFromKeyEvents()
    {
        QFETCH(QList<QKeyEvent*>, events);
        QFETCH(std::optional<bool>, caps);
        QFETCH(std::optional<bool>, num);
        QFETCH(bool, insert);
        // Each row starts from a fresh tracker, with no state carried between rows.
        TrackedLockKeys tracked;
        for (QKeyEvent* event : events) {
            tracked.Observe(*event);
            delete event;
        }
        QCOMPARE(tracked.Read(LockKey::CapsLock), caps);
        QCOMPARE(tracked.Read(LockKey::NumLock), num);
        // No key event in any row tells Scroll Lock.
        QCOMPARE(tracked.Read(LockKey::ScrollLock), std::nullopt);
        QCOMPARE(tracked.Read(LockKey::Insert), std::optional<bool>(insert));
        // Only the program's own Insert toggle can be set without the platform.
        QVERIFY(!tracked.Write(LockKey::CapsLock, true));
        // Writing Insert returns true and flips the tracked value, whatever the events left it at.
        QVERIFY(tracked.Write(LockKey::Insert, !insert));
        QCOMPARE(tracked.Read(LockKey::Insert), std::optional<bool>(!insert));
    }
};

QTEST_MAIN(LockKeysTest)
#include "LockKeysTest.moc"
