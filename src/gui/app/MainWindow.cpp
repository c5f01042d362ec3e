#include "gui/app/MainWindow.h"

#include "core/base/CodePage.h"
#include "core/base/Wipe.h"
#include "core/keys/KeyFingerprint.h"
#include "gui/app/Captions.h"
#include "gui/app/Glyphs.h"
#include "gui/app/JpegPreview.h"
#include "gui/app/MainSettings.h"
#include "gui/app/PasswordMaskStyle.h"
#include "gui/app/StrengthBar.h"
#include "gui/desktop/DesktopServices.h"
#include "gui/desktop/InstallPaths.h"
#include "gui/desktop/OffThread.h"
#include "gui/desktop/QtCatalogue.h"
#include "gui/desktop/SecretText.h"
#include "gui/desktop/TKeyState.h"
#include "gui/desktop/TVrHyperLink.h"
#include "gui/desktop/WatchedFile.h"
#include "ui_MainWindow.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <sys/stat.h>

namespace lw::gui {
namespace {

QString Message(Msg id, Language language)
{
    return QString::fromUtf8(lw::Text(id, language));
}

bool IsPlaceholder(const QString& text)
{
    return text == Message(Msg::SelectPicture, Language::English)
        || text == Message(Msg::SelectPicture, Language::French);
}

// The stored message keeps CR LF line breaks; the text box works with LF.
std::string ToStored(const QString& text)
{
    QString crlf = text;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    return crlf.toStdString();
}

QString FromStored(const std::string& text)
{
    QString lf = QString::fromStdString(text);
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lf;
}

// Characters as the stored text counts them: code points, a line break being CR LF.
int CharacterCount(const QString& text)
{
    int n = 0;
    for (const QChar c : text) {
        if (c.isLowSurrogate())
            continue;
        n += c == u'\n' ? 2 : 1;
    }
    return n;
}

QString ArchivePath(const std::filesystem::path& keyFolder)
{
    return QString::fromStdString(TKeyStore(keyFolder).ArchivePath().string());
}

// A recipient as the list shows it; a short fingerprint tells apart two keys under the same
// name and address (a friend's old and new key).
QString RecipientText(const KeyRecord& record, bool lookAlike)
{
    QString text = QString::fromStdString(FromCodePage(record.name)) + QStringLiteral(" - ")
        + QString::fromStdString(FromCodePage(record.email));
    if (lookAlike)
        text += QStringLiteral(" (") + QString::fromStdString(KeyFingerprint(record.publicKey)) + u')';
    return text;
}

QString WholeNumber(int64_t n)
{
    // The platform's separator, also while the French texts have made Qt's default locale
    // French; always grouped, also in the C locale, whose default leaves the separator out.
    QLocale locale = PlatformLocale();
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(qlonglong(n));
}

QString ShownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A FIFO would stop the window until someone else opens its other end, a device may never
// end: only regular files (or names not yet taken) are read and written.
bool SpecialFile(const QString& path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

} // namespace

MainWindow::MainWindow(DesktopServices& services, std::filesystem::path keyFolder, QWidget* parent)
    : QMainWindow(parent)
    , ui_(std::make_unique<Ui::MainWindow>())
    , services_(services)
    , settings_(std::make_unique<MainSettings>(services))
    , keyFolder_(std::move(keyFolder))
    , helpFolder_(HelpFolder(QCoreApplication::applicationDirPath()))
{
    ui_->setupUi(this);
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint);
    // A size in pixels and a fallback family, which a form cannot give.
    QFont font(QStringList { QStringLiteral("Arial"), QStringLiteral("Liberation Sans") });
    font.setPixelSize(13);
    setFont(font);

    ui_->preview->setWordWrap(true);
    ui_->hideButton->setIcon(HidePicture());
    ui_->showButton->setIcon(ShowPicture());
    ui_->frenchButton->setIcon(FrenchFlag());
    ui_->englishButton->setIcon(EnglishFlag());

    maskStyle_ = new PasswordMaskStyle(QStringLiteral("Fusion"));
    maskStyle_->setParent(this);
    ui_->passwordEdit->setStyle(maskStyle_);

    QFont link(QStringList { QStringLiteral("Arial"), QStringLiteral("Liberation Sans") });
    link.setPixelSize(16);
    link.setBold(true);
    QFont linkEnter = link;
    linkEnter.setUnderline(true);
    ui_->websiteLink->SetFontEnter(linkEnter, QColor(0, 255, 128));
    ui_->websiteLink->SetFontLeave(link, QColor(0, 128, 255));
    ui_->websiteLink->SetColorLeave(palette().color(QPalette::Button));
    ui_->websiteLink->SetCaption(Text(Caption::HyperLink, Language::English));

    completionTimer_ = new QTimer(this);
    completionTimer_->setObjectName(QStringLiteral("completionTimer"));
    completionTimer_->setInterval(1000);

    lockKeys_ = new TKeyState(services_, this);
    lockKeys_->setObjectName(QStringLiteral("lockKeys"));

    // The recipient list follows the archive, whoever changes it: the terminal program,
    // another copy of the program, the start-up import.
    archiveWatch_ = new WatchedFile(ArchivePath(keyFolder_), this);
    connect(archiveWatch_, &WatchedFile::changed, this, [this] {
        runHandler([this] { refreshRecipients(); });
        emit keyArchiveChanged();
    });

    connectControls();
    // The window starts in English, and so do Qt's own texts and formats.
    UseQtTexts(Language::English);
    UseLocale(Language::English);
    applyLanguage(Language::English);
    updateEraseAction();
    // The form starts in asymmetric mode: its list shows the archive from the first moment.
    refreshRecipients();

    adjustSize();
    setFixedSize(sizeHint());
}

MainWindow::~MainWindow() = default;

void MainWindow::connectControls()
{
    auto on = [this](auto* sender, auto signal, void (MainWindow::*handler)()) {
        connect(sender, signal, this, [this, handler] { runHandler([this, handler] { (this->*handler)(); }); });
    };
    Ui::MainWindow& ui = *ui_;
    // The mode follows the buttons' state, whoever changed it: a click, the keyboard or
    // assistive software, which toggles a button without clicking it.
    auto onChecked = [this](QRadioButton* button, void (MainWindow::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                runHandler([this, handler] { (this->*handler)(); });
        });
    };
    onChecked(ui.asymmetricButton, &MainWindow::chooseAsymmetric);
    onChecked(ui.symmetricButton, &MainWindow::chooseSymmetric);
    on(ui.passwordEdit, &QLineEdit::textChanged, &MainWindow::updatePasswordCounter);
    on(ui.passwordEdit, &QLineEdit::textChanged, &MainWindow::updateStrength);
    on(ui.strongAction, &QAction::triggered, &MainWindow::toggleStrong);
    on(ui.textEdit, &QPlainTextEdit::textChanged, &MainWindow::updateTextCounter);
    on(ui.pictureEdit, &QLineEdit::textChanged, &MainWindow::updateEraseAction);
    on(ui.openButton, &QPushButton::clicked, &MainWindow::openPicture);
    on(ui.hideButton, &QPushButton::clicked, &MainWindow::hidePicture);
    on(ui.showButton, &QPushButton::clicked, &MainWindow::showMessage);
    on(ui.websiteLink, &TVrHyperLink::clicked, &MainWindow::openWebsite);
    on(ui.frenchButton, &QToolButton::clicked, &MainWindow::switchToFrench);
    on(ui.englishButton, &QToolButton::clicked, &MainWindow::switchToEnglish);
    // Assistive software toggles a flag instead of clicking it: checking the other language
    // switches to it, unchecking the language that is on leaves it on.
    auto onFlag = [this](QToolButton* flag, Language flagLanguage, void (MainWindow::*handler)()) {
        connect(flag, &QToolButton::toggled, this, [this, flag, flagLanguage, handler](bool checked) {
            if (checked != (language_ == flagLanguage))
                runHandler([this, flag, flagLanguage, handler] {
                    if (flag->isChecked())
                        (this->*handler)();
                    else
                        flag->setChecked(language_ == flagLanguage);
                });
        });
    };
    onFlag(ui.frenchButton, Language::French, &MainWindow::switchToFrench);
    onFlag(ui.englishButton, Language::English, &MainWindow::switchToEnglish);
    on(ui.maskPasswordAction, &QAction::triggered, &MainWindow::toggleMaskedPassword);
    on(ui.erasePictureAction, &QAction::triggered, &MainWindow::erasePicture);
    on(ui.clearAllAction, &QAction::triggered, &MainWindow::clearAll);
    on(ui.helpAction, &QAction::triggered, &MainWindow::openHelp);
    on(ui.aboutAction, &QAction::triggered, &MainWindow::showAbout);
    on(ui.websiteAction, &QAction::triggered, &MainWindow::openWebsite);
    on(completionTimer_, &QTimer::timeout, &MainWindow::completeOperation);

    auto keyCommand = [this](QAction* action, std::function<void()> KeyCommands::*command) {
        connect(action, &QAction::triggered, this, [this, command] {
            runHandler([this, command] {
                if (keyCommands_.*command)
                    (keyCommands_.*command)();
            });
        });
    };
    keyCommand(ui.createKeyAction, &KeyCommands::createKey);
    keyCommand(ui.exportKeyAction, &KeyCommands::exportKey);
    keyCommand(ui.keysAction, &KeyCommands::showKeys);

    lockKeys_->OnCapsLock = [this](TKeyState*) { runHandler([this] { refreshCapsLock(); }); };
}

void MainWindow::setKeyCommands(KeyCommands commands)
{
    keyCommands_ = std::move(commands);
    ui_->createKeyAction->setEnabled(bool(keyCommands_.createKey));
    ui_->exportKeyAction->setEnabled(bool(keyCommands_.exportKey));
    ui_->keysAction->setEnabled(bool(keyCommands_.showKeys));
}

void MainWindow::setAboutBox(std::function<void()> show)
{
    aboutBox_ = std::move(show);
}

void MainWindow::setHelpFolder(const QString& folder)
{
    helpFolder_ = folder;
}

void MainWindow::applyLanguage(Language language)
{
    Ui::MainWindow& ui = *ui_;
    auto t = [language](Caption c) { return Text(c, language); };
    auto place = [language](QWidget* control, Caption c) {
        if (const auto p = PlacementOf(c, language))
            control->setGeometry(p->left, control->y(), p->width, control->height());
    };
    ui.maskPasswordAction->setText(t(Caption::MaskedPassword));
    ui.erasePictureAction->setText(t(Caption::ErasePicture));
    ui.clearAllAction->setText(t(Caption::ClearAll));
    ui.strongAction->setText(t(Caption::StrongEncryption));
    ui.toolsMenu->setTitle(t(Caption::Tools));
    ui.createKeyAction->setText(t(Caption::CreateKey));
    ui.exportKeyAction->setText(t(Caption::ExportKey));
    ui.keysAction->setText(t(Caption::Keys));
    ui.helpAction->setText(t(Caption::Help));
    ui.aboutAction->setText(t(Caption::About));
    ui.websiteAction->setText(t(Caption::Website));
    // "Options" and "?" are the same in both languages.
    ui.optionsMenu->setTitle(t(Caption::Options));
    ui.helpMenu->setTitle(t(Caption::QuestionMark));
    ui.encryptionGroup->setTitle(t(Caption::TypeOfEncryption));
    ui.asymmetricButton->setText(t(Caption::Asymmetric));
    place(ui.asymmetricButton, Caption::Asymmetric);
    ui.symmetricButton->setText(t(Caption::Symmetric));
    place(ui.symmetricButton, Caption::Symmetric);
    ui.recipientGroup->setTitle(t(Caption::PublicKeyChoice));
    ui.passwordGroup->setTitle(t(Caption::Password));
    ui.pictureGroup->setTitle(t(Caption::Picture));
    ui.destinationGroup->setTitle(t(Caption::DestinationName));
    if (ui.pictureEdit->text().isEmpty() || IsPlaceholder(ui.pictureEdit->text()))
        ui.pictureEdit->setText(Message(Msg::SelectPicture, language));
    ui.openButton->setText(t(Caption::Open));
    ui.preview->setToolTip(t(Caption::Preview));
    ui.preview->setAccessibleName(t(Caption::Preview));
    ui.textGroup->setTitle(t(Caption::TextFresh));
    if (previewTooLarge_) {
        ui.preview->setText(t(Caption::PreviewTooLarge));
        ui.preview->setAccessibleDescription(ui.preview->text());
    }
    ui.hideButton->setText(t(Caption::Hide));
    ui.hideButton->setAccessibleName(t(Caption::Hide));
    place(ui.hideButton, Caption::Hide);
    ui.showButton->setText(t(Caption::Show));
    ui.showButton->setAccessibleName(t(Caption::Show));
    place(ui.showButton, Caption::Show);
    showRecipientHint(language);

    // Names that say each control's purpose and stay as they are while the user works;
    // the live counters are the boxes' descriptions (describeCounters).
    ui.asymmetricButton->setAccessibleName(t(Caption::Asymmetric));
    ui.symmetricButton->setAccessibleName(t(Caption::Symmetric));
    ui.recipientLabel->setText(t(Caption::RecipientName));
    ui.passwordEdit->setAccessibleName(t(Caption::Password));
    ui.textEdit->setAccessibleName(t(Caption::MessageName));
    ui.pictureEdit->setAccessibleName(t(Caption::PictureName));
    ui.openButton->setAccessibleName(t(Caption::OpenPictureName));
    ui.destinationEdit->setAccessibleName(t(Caption::DestinationName));
    // A group is otherwise named after the group around it, or after its live counter.
    ui.passwordGroup->setAccessibleName(t(Caption::Password));
    ui.textGroup->setAccessibleName(t(Caption::MessageName));
    ui.destinationGroup->setAccessibleName(t(Caption::DestinationName));
    ui.previewFrame->setAccessibleName(t(Caption::Preview));
    ui.websiteLink->setAccessibleName(t(Caption::Website).remove(u'&'));
    ui.frenchButton->setChecked(language == Language::French);
    ui.englishButton->setChecked(language == Language::English);
    describeCounters();
}

void MainWindow::describeCounters()
{
    auto describe = [](QWidget* box, const QString& counter) {
        if (box->accessibleDescription() != counter)
            box->setAccessibleDescription(counter);
    };
    describe(ui_->passwordEdit, ui_->passwordGroup->title());
    describe(ui_->textEdit, ui_->textGroup->title());
}

void MainWindow::showRecipientHint(Language language)
{
    // Asymmetric mode is where a first run starts: an empty list says how to get a key.
    const bool none = recipients_.empty();
    ui_->recipientList->setPlaceholderText(none ? Text(Caption::RecipientHint, language) : QString());
    ui_->recipientList->setToolTip(none ? Text(Caption::RecipientHintTip, language) : QString());
}

void MainWindow::setLanguage(Language language)
{
    language_ = language;
    applyLanguage(language);
    // Qt's own texts (message-box buttons, the file dialog) and its dates speak the same
    // language.
    UseQtTexts(language);
    UseLocale(language);
    // The counters keep telling what the boxes hold, in the new language.
    updatePasswordCounter();
    updateStrength();
    if (!ui_->textEdit->toPlainText().isEmpty())
        updateTextCounter();
    emit languageChanged(language);
}

template <class Body> void MainWindow::runHandler(Body&& body)
{
    // Every handler ends quietly on an unexpected exception, keeping what it changed; HIDE
    // and SHOW catch their own and report them. A modal window closed inside the handler
    // activates the window again once the handler is done.
    ++handlerDepth_;
    try {
        body();
    } catch (...) {
    }
    if (--handlerDepth_ == 0 && activationDue_) {
        activationDue_ = false;
        ++handlerDepth_;
        try {
            activate();
        } catch (...) {
        }
        --handlerDepth_;
    }
    // The counters live in the group boxes' titles, which many handlers set.
    if (handlerDepth_ == 0)
        describeCounters();
}

void MainWindow::modalWindowClosed()
{
    if (handlerDepth_ > 0)
        activationDue_ = true;
    else
        runHandler([this] { activate(); });
}

bool MainWindow::event(QEvent* e)
{
    // Later activations follow the program's own modal windows (modalWindowClosed);
    // switching from another program does not re-read the settings.
    if (e->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        runHandler([this] { activate(); });
    } else if (e->type() == QEvent::WindowActivate && archiveWatch_
        && archiveStamp_ != WatchedFile::Stamp(archiveWatch_->path())) {
        // A change the file watcher could not tell (the system's watches all taken).
        runHandler([this] { refreshRecipients(); });
    }
    return QMainWindow::event(e);
}

void MainWindow::showError(const QString& text)
{
    services_.ShowError(this, text);
    modalWindowClosed();
}

void MainWindow::showInformation(const QString& text)
{
    services_.ShowInformation(this, text);
    modalWindowClosed();
}

bool MainWindow::confirm(const QString& text)
{
    const bool yes = services_.Confirm(this, text);
    modalWindowClosed();
    return yes;
}

void MainWindow::showFailure(const std::string& reason)
{
    showError(Message(Msg::Failed, language_) + QString::fromStdString(reason));
}

bool MainWindow::capsLockOn() const
{
    return lockKeys_->GetCapsLock();
}

QString MainWindow::statusText() const
{
    return ui_->statusText->text();
}

void MainWindow::setStatus(const QString& text)
{
    ui_->statusText->setText(text);
    ui_->statusText->repaint();
}

void MainWindow::setMessageText(const QString& text)
{
    // Text put in by the program is not held to the typing limit: a long message's
    // hexadecimal text is shown whole.
    settingText_ = true;
    ui_->textEdit->setPlainText(text);
    settingText_ = false;
}

bool MainWindow::pictureChosen() const
{
    return !picturePath_.isEmpty() && !IsPlaceholder(picturePath_);
}

void MainWindow::showPlaceholder()
{
    ui_->pictureEdit->setText(Message(Msg::SelectPicture, language_));
}

void MainWindow::clearPreview()
{
    previewTooLarge_ = false;
    ui_->preview->clear();
    ui_->preview->setAccessibleDescription(QString());
}

void MainWindow::setLocked(bool locked)
{
    ui_->hideButton->setEnabled(!locked);
    ui_->showButton->setEnabled(!locked);
    ui_->openButton->setEnabled(!locked);
    ui_->aboutAction->setEnabled(!locked);
    ui_->optionsMenu->menuAction()->setEnabled(!locked);
    if (locked)
        completionTimer_->start();
    else
        completionTimer_->stop();
}

void MainWindow::applyMasked(bool masked)
{
    ui_->maskPasswordAction->setChecked(masked);
    ui_->passwordEdit->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

CipherMode MainWindow::mode() const
{
    return ui_->symmetricButton->isChecked() ? CipherMode::Symmetric : CipherMode::Asymmetric;
}

void MainWindow::checkMode(CipherMode mode)
{
    // Symmetric mode is chosen again only when it changes; asymmetric mode every time, which
    // reloads the recipient list.
    // Checking a button that was not checked runs its handler (toggled).
    if (mode == CipherMode::Symmetric) {
        ui_->symmetricButton->setChecked(true);
        return;
    }
    if (ui_->asymmetricButton->isChecked())
        chooseAsymmetric();
    else
        ui_->asymmetricButton->setChecked(true);
}

void MainWindow::activate()
{
    refreshCapsLock();
    services_.WriteAssociation();

    const MainSettings::Stored stored = settings_->read();
    if (stored.masked)
        applyMasked(*stored.masked);
    if (settings_->readStrong() != ui_->strongAction->isChecked()) {
        ui_->strongAction->setChecked(!ui_->strongAction->isChecked());
        updateStrength();
    }
    if (stored.mode)
        checkMode(*stored.mode);
    // Only a change of language is applied: the captions already speak the stored one.
    if (stored.language && *stored.language != language_)
        setLanguage(*stored.language);
    if (!stored.complete)
        settings_->writeDefaults();
}

void MainWindow::openPicture()
{
    const auto chosen = services_.OpenFileName(this, Text(Caption::OpenPictureFilter, language_));
    modalWindowClosed();
    // Cancelled, the picture shown stays the one HIDE and SHOW work on.
    if (chosen)
        loadPicture(*chosen);
}

bool MainWindow::refuseSpecialFile(const QString& path)
{
    if (!SpecialFile(path))
        return false;
    showError(Text(Caption::NotRegularFile, language_) + ShownPath(path));
    return true;
}

void MainWindow::loadPicture(const QString& path)
{
    // Refused like a cancelled Open: the picture shown stays.
    if (refuseSpecialFile(path))
        return;
    const QFileInfo info(path);
    picturePath_ = info.absoluteFilePath();
    ui_->pictureEdit->setText(info.fileName());
    clearPreview();
    const qreal ratio = devicePixelRatioF();
    const QSize shown = ui_->preview->size();
    PreviewFault fault = PreviewFault::None;
    const QImage decoded = DecodePreview(picturePath_.toStdString(), shown * ratio, &fault);
    if (fault == PreviewFault::TooLarge) {
        // Said rather than left empty: the picture itself is fine for HIDE and SHOW.
        previewTooLarge_ = true;
        ui_->preview->setText(Text(Caption::PreviewTooLarge, language_));
        ui_->preview->setAccessibleDescription(ui_->preview->text());
    }
    if (!decoded.isNull()) {
        // A stretched picture: it fills the preview whatever its proportions.
        QPixmap pixmap
            = QPixmap::fromImage(decoded.scaled(shown * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        ui_->preview->setPixmap(pixmap);
    }
    fileSize_ = QFileInfo(picturePath_).size();
}

void MainWindow::updatePasswordCounter()
{
    const bool caps = capsLockOn();
    const QString text = ui_->passwordEdit->text();
    if (text.isEmpty()) {
        ui_->passwordGroup->setTitle(Text(caps ? Caption::PasswordCaps : Caption::Password, language_));
        return;
    }
    const int n = CharacterCount(text);
    ui_->passwordGroup->setTitle(Text(caps ? Caption::PasswordCapsCounter : Caption::PasswordCounter, language_)
        + QString::number(n) + Text(n == 1 ? Caption::PasswordOneCharacter : Caption::PasswordCharacters, language_));
}

void MainWindow::refreshCapsLock()
{
    // The marker joins the counter rather than replacing it: both stay true.
    updatePasswordCounter();
    emit capsLockShown(capsLockOn());
}

void MainWindow::trimTextToLimit()
{
    // The box takes at most 30 000 characters: what was typed or pasted beyond that is cut
    // off where it went in.
    QPlainTextEdit* box = ui_->textEdit;
    const QString text = box->toPlainText();
    int excess = CharacterCount(text) - kMaxMessageCharacters;
    if (excess <= 0)
        return;
    int end = box->textCursor().position();
    int start = end;
    while (excess > 0 && start > 0) {
        --start;
        if (text[start].isLowSurrogate() && start > 0)
            --start;
        excess -= text[start] == u'\n' ? 2 : 1;
    }
    QString kept = text.left(start) + text.mid(end);
    if (excess > 0)
        kept.chop(excess);
    setMessageText(kept);
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(qMin(start, int(kept.size())));
    box->setTextCursor(cursor);
}

void MainWindow::updateTextCounter()
{
    if (!settingText_)
        trimTextToLimit();
    const int resting = kMaxMessageCharacters - CharacterCount(ui_->textEdit->toPlainText());
    ui_->textGroup->setTitle(Text(Caption::TextCounter, language_) + WholeNumber(resting)
        + Text(resting <= 1 ? Caption::OneCharacterResting : Caption::CharactersResting, language_));
}

void MainWindow::toggleMaskedPassword()
{
    // The action has already flipped its check mark when it is triggered by the user.
    const bool masked = ui_->passwordEdit->echoMode() != QLineEdit::Password;
    applyMasked(masked);
    settings_->writeMasked(masked);
}

void MainWindow::toggleStrong()
{
    // Checked or not by the user already when triggered; it changes what a guess costs.
    settings_->writeStrong(ui_->strongAction->isChecked());
    updateStrength();
}

bool MainWindow::strongChosen() const
{
    return ui_->strongAction->isChecked() && mode() == CipherMode::Symmetric;
}

void MainWindow::updateStrength()
{
    const std::string password = ui_->passwordEdit->text().toStdString();
    std::optional<StrengthEstimate> estimate;
    if (!password.empty())
        estimate = EstimateStrength(
            password, ui_->strongAction->isChecked() ? GuessRoad::Strong : GuessRoad::Password);
    ui_->strengthBar->setEstimate(estimate, language_);
}

void MainWindow::runSlowStep(const std::function<void()>& step)
{
    // Nothing that starts another HIDE or SHOW, or changes the window's options, while the
    // derivation runs; the window paints and answers meanwhile.
    QWidget* locked[] = { ui_->hideButton, ui_->showButton, ui_->openButton };
    QAction* menus[] = { ui_->optionsMenu->menuAction(), ui_->toolsMenu->menuAction(), ui_->aboutAction };
    std::vector<QObject*> relock;
    for (QWidget* w : locked)
        if (w->isEnabled()) {
            w->setEnabled(false);
            relock.push_back(w);
        }
    for (QAction* a : menus)
        if (a->isEnabled()) {
            a->setEnabled(false);
            relock.push_back(a);
        }
    auto unlock = [&relock] {
        for (QObject* o : relock) {
            if (auto* w = qobject_cast<QWidget*>(o))
                w->setEnabled(true);
            else
                static_cast<QAction*>(o)->setEnabled(true);
        }
    };
    try {
        RunOffUiThread(step);
    } catch (...) {
        unlock();
        throw;
    }
    unlock();
}

void MainWindow::chooseAsymmetric()
{
    QPalette white = ui_->recipientList->palette();
    white.setColor(QPalette::Base, Qt::white);
    ui_->recipientList->setPalette(white);
    ui_->passwordEdit->clear();
    QPalette grey = ui_->passwordEdit->palette();
    grey.setColor(QPalette::Base, palette().color(QPalette::Button));
    ui_->passwordEdit->setPalette(grey);
    ui_->passwordGroup->setEnabled(false);
    ui_->recipientGroup->setEnabled(true);
    settings_->writeMode(CipherMode::Asymmetric);
    refreshRecipients();
}

void MainWindow::chooseSymmetric()
{
    QPalette grey = ui_->recipientList->palette();
    grey.setColor(QPalette::Base, palette().color(QPalette::Button));
    ui_->recipientList->setPalette(grey);
    ui_->recipientList->setCurrentIndex(-1);
    QPalette white = ui_->passwordEdit->palette();
    white.setColor(QPalette::Base, Qt::white);
    ui_->passwordEdit->setPalette(white);
    ui_->passwordGroup->setEnabled(true);
    ui_->recipientGroup->setEnabled(false);
    settings_->writeMode(CipherMode::Symmetric);
}

void MainWindow::refreshRecipients()
{
    // The recipient chosen stays chosen while the archive still holds it.
    const int chosen = ui_->recipientList->currentIndex();
    const std::optional<KeyRecord> keep = chosen >= 0 && size_t(chosen) < recipients_.size()
        ? std::optional(recipients_[size_t(chosen)])
        : std::nullopt;
    ui_->recipientList->clear();
    archiveStamp_ = WatchedFile::Stamp(archiveWatch_->path());
    recipients_ = TKeyStore(keyFolder_).Records();
    const std::vector<bool> lookAlike = SharesNameAndEmail(recipients_);
    int index = -1;
    for (size_t i = 0; i < recipients_.size(); ++i) {
        if (keep && recipients_[i] == *keep)
            index = ui_->recipientList->count();
        ui_->recipientList->addItem(RecipientText(recipients_[i], lookAlike[i]));
    }
    // Clearing the hint of an empty list would choose the first recipient: it comes first.
    showRecipientHint(language_);
    ui_->recipientList->setCurrentIndex(index);
}

void MainWindow::clearAll()
{
    ui_->passwordEdit->clear();
    ui_->destinationEdit->clear();
    setMessageText(QString());
    ui_->recipientList->setCurrentIndex(-1);
    showPlaceholder();
    clearPreview();
    setStatus(QString());
    ui_->textGroup->setTitle(Text(Caption::TextCleared, language_));
    picturePath_.clear();
    destinationPath_.clear();
    writtenPath_.clear();
    otherLinks_ = 0;
    hidden_ = false;
    fileSize_ = 0;
}

void MainWindow::erasePicture()
{
    if (!confirm(Text(Caption::EraseConfirm, language_)) || !pictureChosen())
        return;
    QFile picture(picturePath_);
    // The desktop's trash keeps the picture for a change of mind; without one it is deleted.
    if (!picture.moveToTrash() && !picture.remove()) {
        showError(Text(Caption::EraseFailed, language_) + picture.errorString());
        return;
    }
    clearPreview();
    picturePath_.clear();
    showPlaceholder();
}

void MainWindow::updateEraseAction()
{
    const QString shown = ui_->pictureEdit->text();
    ui_->erasePictureAction->setEnabled(!shown.isEmpty() && !IsPlaceholder(shown));
}

void MainWindow::openHelp()
{
    const QString page = QDir(helpFolder_).filePath(Text(Caption::HelpFile, language_));
    // The desktop may start a viewer for a page that is not there and call it a success.
    if (!QFileInfo(page).isFile() || !services_.OpenDocument(page))
        showError(Text(Caption::PageNotOpened, language_) + ShownPath(page));
}

void MainWindow::openWebsite()
{
    const QString address = Text(Caption::WebsiteAddress, language_);
    if (!services_.OpenDocument(address))
        showError(Text(Caption::PageNotOpened, language_) + address);
}

void MainWindow::showAbout()
{
    if (aboutBox_) {
        aboutBox_();
        modalWindowClosed();
    }
}

QString MainWindow::destinationFor(const QString& typed) const
{
    // A name without a folder goes beside the picture, not wherever the program was started.
    return QFileInfo(picturePath_).dir().filePath(typed);
}

bool MainWindow::confirmHide(const HideRequest& request, QString& refusal)
{
    if (request.recipient) {
        // Deleted elsewhere since the list was filled: never let another record take its place.
        const auto archive = TKeyStore(keyFolder_).Records();
        if (std::find(archive.begin(), archive.end(), *request.recipient) == archive.end()) {
            refusal = Text(Caption::RecipientGone, language_);
            refreshRecipients();
            return false;
        }
    }
    if (!request.destination.empty()) {
        const QString destination = QString::fromStdString(DestinationName(request.destination));
        if (SpecialFile(destination)) {
            refusal = Text(Caption::NotRegularFile, language_) + ShownPath(destination);
            return false;
        }
        if (QFileInfo::exists(destination)
            && !confirm(Text(Caption::ReplaceFileConfirm, language_) + ShownPath(destination)))
            return false;
    } else if (Inspect(request.picturePath).hasMessage && !confirm(Text(Caption::ReplaceMessageConfirm, language_))) {
        return false;
    }
    setStatus(Message(request.strong ? Msg::CodingStrong : Msg::Coding, language_));
    return true;
}

void MainWindow::hidePicture()
{
    if (pictureChosen() && refuseSpecialFile(picturePath_))
        return;
    HideRequest request;
    request.picturePath = pictureChosen() ? picturePath_.toStdString() : std::string();
    const QString typed = ui_->destinationEdit->text();
    if (!typed.isEmpty())
        request.destination = destinationFor(typed).toStdString();
    request.message = ToStored(ui_->textEdit->toPlainText());
    request.mode = mode();
    request.password = SecretUtf8(ui_->passwordEdit->text());
    const ScopedWipe wipePassword(request.password);
    const int chosen = ui_->recipientList->currentIndex();
    if (request.mode == CipherMode::Asymmetric && chosen >= 0 && size_t(chosen) < recipients_.size())
        request.recipient = recipients_[size_t(chosen)];
    request.alreadyHidden = hidden_;
    request.strong = strongChosen();
    request.strongLimits = strongLimits_;
    request.runSlow = [this](const std::function<void()>& step) { runSlowStep(step); };
    QString refusal;
    request.checksPassed = [this, &request, &refusal] { return confirmHide(request, refusal); };

    const QString before = statusText();
    HideResult result;
    try {
        result = Hide(request);
    } catch (const std::exception& e) {
        result.outcome = Outcome::Failed;
        result.reason = e.what();
    }
    switch (result.outcome) {
    case Outcome::Done:
        hidden_ = true;
        destinationPath_ = QString::fromStdString(result.destinationPath);
        writtenPath_ = QString::fromStdString(result.writtenPath);
        otherLinks_ = result.otherLinks;
        setMessageText(FromStored(result.comment));
        setStatus(Message(Msg::CodingDone, language_));
        setLocked(true);
        break;
    case Outcome::Refused:
        setStatus(before);
        showError(Message(result.message, language_));
        break;
    case Outcome::Cancelled:
        // The user said No to a replacement, or the recipient or the destination was refused:
        // nothing was written.
        setStatus(before);
        if (!refusal.isEmpty())
            showError(refusal);
        break;
    case Outcome::Failed:
        // Reported, and the window is ready for another try.
        hidden_ = false;
        setStatus(QString());
        setLocked(false);
        showFailure(result.reason);
        break;
    }
}

void MainWindow::showMessage()
{
    if (pictureChosen() && refuseSpecialFile(picturePath_))
        return;
    ShowRequest request;
    request.picturePath = pictureChosen() ? picturePath_.toStdString() : std::string();
    request.mode = mode();
    request.password = SecretUtf8(ui_->passwordEdit->text());
    const ScopedWipe wipePassword(request.password);
    request.keyFolder = keyFolder_.string();
    request.checksPassed = [this] { setStatus(Message(Msg::Decoding, language_)); };
    request.runSlow = [this](const std::function<void()>& step) { runSlowStep(step); };
    request.askKeyPairPassword = [this]() -> std::optional<std::string> {
        if (!keyCommands_.askKeyPairPassword)
            return std::nullopt;
        auto password = keyCommands_.askKeyPairPassword();
        modalWindowClosed();
        return password;
    };

    const QString before = statusText();
    ShowResult result;
    try {
        result = Show(request);
    } catch (const std::exception& e) {
        result.outcome = Outcome::Failed;
        result.reason = e.what();
    }
    auto decodingFailed = [this] {
        setMessageText(QString());
        ui_->textGroup->setTitle(Text(Caption::TextCleared, language_));
        setStatus(QString());
    };
    switch (result.outcome) {
    case Outcome::Done:
        setMessageText(FromStored(result.text));
        setStatus(Message(Msg::DecodingDone, language_));
        setLocked(true);
        break;
    case Outcome::Refused:
        // A picture without a comment is refused before anything is decoded; a comment that
        // does not decode has already gone through the message box.
        if (result.message == Msg::BadPassword || result.message == Msg::BadPasswordOrChanged
            || result.message == Msg::StrongDamaged || (result.message == Msg::NoMessage && !result.comment.empty()))
            decodingFailed();
        else
            setStatus(before);
        showError(Message(result.message, language_));
        break;
    case Outcome::Cancelled:
        // The prompt was closed without a password: nothing was decoded, the text stays.
        setStatus(QString());
        break;
    case Outcome::Failed:
        setStatus(QString());
        setLocked(false);
        showFailure(result.reason);
        break;
    }
}

void MainWindow::completeOperation()
{
    // One tick only: the completion step runs once per HIDE or SHOW.
    completionTimer_->stop();
    setStatus(QString());
    if (hidden_) {
        const Language l = language_;
        // The file that now carries the message, the picture itself when it changed in place.
        QString report = Message(Msg::ReportHidden, l) + ShownPath(writtenPath_) + Message(Msg::ReportOldSize, l)
            + WholeNumber(fileSize_) + Message(Msg::ReportOldUnit, l);
        fileSize_ = QFileInfo(writtenPath_).size();
        report += Message(Msg::ReportNewSize, l) + WholeNumber(fileSize_) + Message(Msg::ReportNewUnit, l);
        if (otherLinks_ > 0)
            report += Message(Msg::ReportOtherLinks, l) + WholeNumber(int64_t(otherLinks_));
        clearAll();
        showInformation(report);
    }
    setLocked(false);
}

void MainWindow::switchToFrench()
{
    setLanguage(Language::French);
    settings_->writeLanguage(Language::French);
}

void MainWindow::switchToEnglish()
{
    setLanguage(Language::English);
    settings_->writeLanguage(Language::English);
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const auto urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.first().isLocalFile() && ui_->openButton->isEnabled()) {
        const QString suffix = QFileInfo(urls.first().toLocalFile()).suffix().toLower();
        if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
            event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const auto urls = event->mimeData()->urls();
    if (urls.isEmpty() || !ui_->openButton->isEnabled())
        return;
    const QString path = urls.first().toLocalFile();
    event->acceptProposedAction();
    runHandler([this, path] { loadPicture(path); });
}

} // namespace lw::gui
