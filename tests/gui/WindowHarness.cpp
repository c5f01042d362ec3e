/*
 * Helpers for the main-window tests. MainWindowControls looks up each control it holds by object
 * name once, and a missing control stops the run at once. WindowHarness puts settings into the
 * scripted services, builds and activates the window over a key folder in its own temporary
 * folder, and then binds the controls. The free functions make exported public keys under that
 * same folder, probe the engine a single time, and read the Yes/No captions in the current
 * translation.
 */
#include "WindowHarness.h"

#include "core/app/Engine.h"
#include "core/keys/KeyStore.h"
#include "gui/desktop/TVrHyperLink.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

namespace lw::gui::test {
namespace {

template <class T> T* Find(const MainWindow& window, const char* name)
{
    // The lookup is recursive and goes by object name, so a renamed control is caught here as a
    // fatal error rather than showing up later as a null pointer.
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("the main window has no %s", name);
    return found;
}

} // namespace

MainWindowControls::MainWindowControls(const MainWindow& w)
    : encryptionGroup(Find<QGroupBox>(w, "encryptionGroup"))
    , asymmetricButton(Find<QRadioButton>(w, "asymmetricButton"))
    , symmetricButton(Find<QRadioButton>(w, "symmetricButton"))
    , recipientGroup(Find<QGroupBox>(w, "recipientGroup"))
    , recipientList(Find<QComboBox>(w, "recipientList"))
    , passwordGroup(Find<QGroupBox>(w, "passwordGroup"))
    , passwordEdit(Find<QLineEdit>(w, "passwordEdit"))
    , textGroup(Find<QGroupBox>(w, "textGroup"))
    , textEdit(Find<QPlainTextEdit>(w, "textEdit"))
    , pictureEdit(Find<QLineEdit>(w, "pictureEdit"))
    , openButton(Find<QPushButton>(w, "openButton"))
    , preview(Find<QLabel>(w, "preview"))
    , destinationEdit(Find<QLineEdit>(w, "destinationEdit"))
    , hideButton(Find<QPushButton>(w, "hideButton"))
    , showButton(Find<QPushButton>(w, "showButton"))
    , websiteLink(Find<TVrHyperLink>(w, "websiteLink"))
    , frenchButton(Find<QToolButton>(w, "frenchButton"))
    , englishButton(Find<QToolButton>(w, "englishButton"))
    , optionsMenu(Find<QMenu>(w, "optionsMenu"))
    , maskPasswordAction(Find<QAction>(w, "maskPasswordAction"))
    , erasePictureAction(Find<QAction>(w, "erasePictureAction"))
    , clearAllAction(Find<QAction>(w, "clearAllAction"))
    , helpAction(Find<QAction>(w, "helpAction"))
    , aboutAction(Find<QAction>(w, "aboutAction"))
    , websiteAction(Find<QAction>(w, "websiteAction"))
    , completionTimer(Find<QTimer>(w, "completionTimer"))
{
}

WindowHarness::WindowHarness(bool symmetric)
{
    // The settings are written before the window is built, so they are already there whenever the
    // window reads them. symmetric picks 2 for "Type of Cipher", and false picks 1.
    services.settings[QStringLiteral("Password")] = 0;
    services.settings[QStringLiteral("Type of Cipher")] = symmetric ? 2 : 1;
    services.settings[QStringLiteral("Tongue")] = 1;
    window = std::make_unique<MainWindow>(services, dir.Path() / "keys");
    // The controls can only be looked up once the window exists, so ui has to come after window.
    ui = std::make_unique<MainWindowControls>(*window);
    window->activate();
    services.Forget();
}

QString WindowHarness::Picture(const char* fixture, const char* as) const
{
    // A null as keeps the fixture's own name. Picture("baseline.jpg") copies to baseline.jpg in
    // dir.
    return QString::fromStdString(lw::test::CopyFixture(dir, fixture, as ? as : fixture));
}

void WindowHarness::Open(const QString& path)
{
    // The answer is queued before the click because the click is what asks the services for a
    // file.
    services.openAnswers.push_back(path);
    ui->openButton->click();
}

std::string PublicKeyFile(
    const WindowHarness& h, const char* folder, const char* name, const char* email, const char* password)
{
    // The store lives in dir/folder, so two callers that pass different folders get separate
    // stores.
    lw::TKeyStore store(h.dir.Path() / folder);
    const auto made = store.CreateKeyPair(name, email, password, "01/02/2024", "10:00:00");
    if (!made.ok())
        qFatal("key pair: %s", made.reason.c_str());
    std::string exported;
    // The returned string is whatever ExportPublicKey wrote into exported. Either failure aborts
    // the run.
    if (!store.ExportPublicKey((h.dir.Path() / folder / name).string(), &exported).ok())
        qFatal("could not export the public key of %s", name);
    return exported;
}

bool EngineAvailable()
{
    // The function-local static runs the empty Hide request only on the first call, and later
    // calls reuse the answer.
    static const bool available = lw::Hide(HideRequest {}).reason != "not available yet";
    return available;
}

QStringList YesNoButtons()
{
    // The box is built but never shown. Its buttons carry the captions that Qt's loaded
    // translation gives at this moment.
    QMessageBox box(
        QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No);
    return { box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text() };
}

} // namespace lw::gui::test
