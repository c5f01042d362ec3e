// Pictures of the key window's pages for a person to look at (nothing is judged): the key
// list with a few keys, the creation page with a typed password, and the password prompt,
// in English and French. Run under a real display (tests/gui/screenshot-keys.sh).
// Usage: keywindow-shots OUTPUT-FOLDER
#include "FakeDesktopServices.h"
#include "core/base/CodePage.h"
#include "core/keys/KeyStore.h"
#include "core/keys/SealedText.h"
#include "gui/keys/KeyWindow.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QThread>
#include <QTimer>

using namespace lw::gui;

namespace {

// Runs the event loop 20 times, 10 ms apart, about 200 ms in all. This lets layout, painting and
// queued calls finish before a picture is taken.
void Settle()
{
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

// QWidget::grab renders the widget's own contents without the window frame, after the window has
// settled.
void Shoot(QWidget* window, const QString& file)
{
    Settle();
    window->grab().save(file);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Without an output folder the program returns exit code 2 before it creates anything.
    if (argc < 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    lw::test::TempDir dir;
    lw::TKeyStore store(dir.Path());
    // Each entry holds a name, an address and a key text. They are sealed into .pkey files and
    // added to a temporary key folder, so the list page has rows. One name has a non-ASCII letter.
    const char* people[][3] = {
        { "Ann Lee", "ann@example.org", "2C0F9A77D1E3B4C5A6F708192A3B4C5D6E7F8091A2B3C4D5E6F708192A3B4C5D" },
        { "Bob Smith", "bob.smith@example.net", "91A2B3C4D5E6F708192A3B4C5D6E7F802C0F9A77D1E3B4C5A6F708192A3B4C5" },
        { "Zoë Faure", "zoe@exemple.fr", "0F9A77D1E3B4C5A6F708192A3B4C5D6E7F8091A2B3C4D5E6F708192A3B4C5D2C" },
    };
    for (const auto& p : people) {
        const std::string file = dir.File(std::string(p[0]) + ".pkey");
        // The name goes through ToCodePage before sealing, while the address and key go in as
        // given. The three lines are joined with CR LF.
        lw::SealTextToFile(file, lw::ToCodePage(p[0]) + "\r\n" + p[1] + "\r\n" + p[2]);
        store.AddPublicKeyFile(file);
    }

    test::FakeDesktopServices services;
    // The stored Name and E-mail are what the create page fills in. Password2 at 1 is the value
    // the window stores when its mask box is checked.
    services.settings[QStringLiteral("Password2")] = 1;
    services.settings[QStringLiteral("Name")] = QStringLiteral("Ann Lee");
    services.settings[QStringLiteral("E-mail")] = QStringLiteral("ann@example.org");
    lw::Language language = lw::Language::English;
    // The language callback reads the local variable by reference, so setting language before each
    // show call switches the captions of that pass.
    KeyWindow window({ services, dir.Path(), [&language] { return language; } });

    for (const auto& [lang, suffix] :
        { std::pair { lw::Language::English, "en" }, std::pair { lw::Language::French, "fr" } }) {
        language = lang;
        const QString tail = QStringLiteral("-%1.png").arg(QLatin1String(suffix));
        window.showKeyList();
        Shoot(&window, out + QStringLiteral("/keys-list") + tail);
        window.showCreateKey();
        window.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("correct horse"));
        Shoot(&window, out + QStringLiteral("/keys-create") + tail);
        window.hide();
        // askPassword does not return until the prompt closes. So the text, the picture and the
        // reject are queued to run from inside its modal loop. The reject ends the prompt with no
        // password.
        QTimer::singleShot(0, [&] {
            window.findChild<QLineEdit*>(QStringLiteral("promptEdit"))->setText(QStringLiteral("secret"));
            Shoot(&window, out + QStringLiteral("/keys-prompt") + tail);
            window.reject();
        });
        window.askPassword();
    }
    return 0;
}
