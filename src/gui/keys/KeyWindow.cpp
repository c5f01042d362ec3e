#include "gui/keys/KeyWindow.h"

#include "core/base/CodePage.h"
#include "core/base/Errors.h"
#include "core/base/Wipe.h"
#include "core/keys/KeyFingerprint.h"
#include "gui/app/Captions.h"
#include "gui/app/PasswordMaskStyle.h"
#include "gui/app/StrengthBar.h"
#include "gui/desktop/DesktopServices.h"
#include "gui/desktop/LockKeyPlatform.h"
#include "gui/desktop/SecretText.h"
#include "gui/desktop/TVrCopyFile.h"
#include "ui_KeyWindow.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QTableWidgetItem>
#include <QTime>
#include <exception>
#include <sys/stat.h>

namespace lw::gui {
namespace {

const QString kMaskCreateSetting = QStringLiteral("Password2");
const QString kMaskPromptSetting = QStringLiteral("Password3");
const QString kNameSetting = QStringLiteral("Name");
const QString kEmailSetting = QStringLiteral("E-mail");

QString FromStored(const std::string& bytes)
{
    return QString::fromStdString(FromCodePage(bytes));
}

std::string LocalPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// " (" and the key's fingerprint, for a record that another one looks like.
QString Fingerprint(const KeyRecord& record)
{
    return QStringLiteral(" (") + QString::fromStdString(KeyFingerprint(record.publicKey)) + u')';
}

// Characters as the user typed them: code points.
int CharacterCount(const QString& text)
{
    int n = 0;
    for (const QChar c : text)
        n += c.isLowSurrogate() ? 0 : 1;
    return n;
}

// Sets the wait cursor while a long step runs on the user-interface thread.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

KeyWindow::KeyWindow(KeyWindowHost host, QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::KeyWindow>())
    , host_(std::move(host))
{
    ui_->setupUi(this);
    QFont font(QStringList { QStringLiteral("Arial"), QStringLiteral("Liberation Sans") });
    font.setPixelSize(13);
    setFont(font);
    font.setPixelSize(11);
    ui_->promptPage->setFont(font);
    QFont bold = ui_->createButton->font();
    bold.setBold(true);
    ui_->createButton->setFont(bold);

    maskStyle_ = new PasswordMaskStyle(QStringLiteral("Fusion"));
    maskStyle_->setParent(this);
    ui_->passwordEdit->setStyle(maskStyle_);
    ui_->promptEdit->setStyle(maskStyle_);

    QHeaderView* header = ui_->keyTable->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    ui_->keyTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    connect(ui_->addButton, &QPushButton::clicked, this, &KeyWindow::addKey);
    connect(ui_->deleteButton, &QPushButton::clicked, this, &KeyWindow::deleteKey);
    connect(ui_->createButton, &QPushButton::clicked, this, &KeyWindow::createKeyPair);
    connect(ui_->passwordEdit, &QLineEdit::textChanged, this, &KeyWindow::updatePasswordCaption);
    // The owner's name and address are the first words an attacker tries.
    for (QLineEdit* field : { ui_->passwordEdit, ui_->nameEdit, ui_->emailEdit })
        connect(field, &QLineEdit::textChanged, this, &KeyWindow::updateStrength);
    connect(ui_->maskPasswordBox, &QCheckBox::toggled, this, &KeyWindow::maskPassword);
    connect(ui_->maskPromptBox, &QCheckBox::toggled, this, &KeyWindow::maskPrompt);
    // Only a click by the user is stored at once; the prompt's own activation sets the box
    // from the stored value.
    connect(ui_->maskPromptBox, &QCheckBox::clicked, this,
        [this](bool masked) { host_.services.WriteInteger(kMaskPromptSetting, masked ? 1 : 0); });
    connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);

    showPage(Page::KeyList);
}

KeyWindow::~KeyWindow() = default;

KeyWindow::Page KeyWindow::page() const
{
    QWidget* current = ui_->pages->currentWidget();
    if (current == ui_->createPage)
        return Page::CreateKey;
    if (current == ui_->promptPage)
        return Page::PasswordPrompt;
    return Page::KeyList;
}

QString KeyWindow::text(Caption caption) const
{
    return Text(caption, host_.language());
}

QString KeyWindow::message(Msg id) const
{
    return QString::fromUtf8(lw::Text(id, host_.language()));
}

void KeyWindow::showError(QWidget* parent, const QString& text)
{
    host_.services.ShowError(parent, text);
}

void KeyWindow::showInformation(QWidget* parent, const QString& text)
{
    host_.services.ShowInformation(parent, text);
}

QString KeyWindow::outcomeText(const KeyOutcome& outcome) const
{
    if (outcome.kind == KeyOutcome::Kind::Failed)
        return message(Msg::Failed) + QString::fromStdString(outcome.reason);
    return message(outcome.message);
}

void KeyWindow::tellOutcome(const KeyOutcome& outcome, QWidget* parent)
{
    if (outcome.ok())
        showInformation(parent, outcomeText(outcome));
    else
        showError(parent, outcomeText(outcome));
}

void KeyWindow::showPage(Page page)
{
    // The list and the creation are tool windows with a title; the prompt has no border.
    const Qt::WindowFlags flags = page == Page::PasswordPrompt
        ? Qt::Dialog | Qt::FramelessWindowHint
        : Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (windowFlags() != flags)
        setWindowFlags(flags);
    QWidget* widget = page == Page::CreateKey ? ui_->createPage
        : page == Page::PasswordPrompt        ? ui_->promptPage
                                              : ui_->listPage;
    ui_->pages->setCurrentWidget(widget);
    // One default button at a time: Enter creates the key pair or confirms the password.
    ui_->createButton->setDefault(page == Page::CreateKey);
    ui_->okButton->setDefault(page == Page::PasswordPrompt);
    if (page == Page::PasswordPrompt)
        setFixedSize(kPromptWidth, kPromptHeight);
    else
        setFixedSize(kWidth, kHeight);
    applyLanguage();

    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void KeyWindow::applyLanguage()
{
    if (page() == Page::KeyList)
        setWindowTitle(text(Caption::KeyListTitle));
    else if (page() == Page::CreateKey)
        setWindowTitle(text(Caption::CreateKeyTitle));
    ui_->keyTable->setHorizontalHeaderLabels(
        { text(Caption::NameHeading), text(Caption::EmailHeading), text(Caption::KeyHeading) });
    ui_->addButton->setText(text(Caption::AddKey));
    ui_->deleteButton->setText(text(Caption::DeleteKey));
    ui_->nameGroup->setTitle(text(Caption::OwnerName));
    ui_->emailGroup->setTitle(text(Caption::OwnerEmail));
    ui_->maskPasswordBox->setText(text(Caption::HidePassword));
    ui_->createButton->setText(text(Caption::CreateKeyButton));
    ui_->maskPromptBox->setText(text(Caption::HidePassword));
    ui_->okButton->setText(text(Caption::PromptOk));
    // Fixed names for screen readers; the counter and the Caps Lock marker are descriptions.
    ui_->keyTable->setAccessibleName(text(Caption::KeyListTitle));
    ui_->nameEdit->setAccessibleName(text(Caption::OwnerName));
    ui_->emailEdit->setAccessibleName(text(Caption::OwnerEmail));
    ui_->passwordEdit->setAccessibleName(text(Caption::Password));
    ui_->promptEdit->setAccessibleName(text(Caption::EnterPassword));
    // The check boxes grow with the French caption, as the main window's controls do.
    if (const auto place = PlacementOf(Caption::HidePassword, host_.language()))
        for (QCheckBox* box : { ui_->maskPasswordBox, ui_->maskPromptBox })
            box->setGeometry(place->left, box->y(), place->width, box->height());
    refreshCapsLock();
    updateStrength();
}

void KeyWindow::updateStrength()
{
    const std::string password = ui_->passwordEdit->text().toStdString();
    std::optional<StrengthEstimate> estimate;
    if (!password.empty())
        estimate = EstimateStrength(password, GuessRoad::KeyPair,
            { ui_->nameEdit->text().toStdString(), ui_->emailEdit->text().toStdString() });
    ui_->strengthBar->setEstimate(estimate, host_.language());
}

void KeyWindow::refreshCapsLock()
{
    const bool caps = host_.services.LockKeys().Read(LockKey::CapsLock).value_or(false);
    ui_->promptLabel->setText(text(caps ? Caption::EnterPasswordCaps : Caption::EnterPassword));
    ui_->promptEdit->setAccessibleDescription(ui_->promptLabel->text());
    updatePasswordCaption();
}

void KeyWindow::updatePasswordCaption()
{
    const bool caps = host_.services.LockKeys().Read(LockKey::CapsLock).value_or(false);
    const int n = CharacterCount(ui_->passwordEdit->text());
    if (n == 0)
        ui_->passwordGroup->setTitle(text(caps ? Caption::PasswordCaps : Caption::Password));
    else
        ui_->passwordGroup->setTitle(text(caps ? Caption::PasswordCapsCounter : Caption::PasswordCounter)
            + QString::number(n) + text(n == 1 ? Caption::PasswordOneCharacter : Caption::PasswordCharacters));
    ui_->passwordEdit->setAccessibleDescription(ui_->passwordGroup->title());
}

void KeyWindow::maskPassword(bool masked)
{
    ui_->passwordEdit->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

void KeyWindow::maskPrompt(bool masked)
{
    ui_->promptEdit->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

bool KeyWindow::event(QEvent* e)
{
    // The list follows the archive on the disk: another copy of the program or the terminal
    // program may have changed it while this window was in the background.
    if (e->type() == QEvent::WindowActivate && page() == Page::KeyList)
        activate();
    return QDialog::event(e);
}

void KeyWindow::activate()
{
    loadKeyList();
}

void KeyWindow::showKeyList()
{
    showPage(Page::KeyList);
    loadKeyList();
    show();
    raise();
    activateWindow();
}

void KeyWindow::followArchive()
{
    if (isVisible() && page() == Page::KeyList)
        loadKeyList();
}

void KeyWindow::showCreateKey()
{
    showPage(Page::CreateKey);
    auto& services = host_.services;
    const auto masked = services.ReadInteger(kMaskCreateSetting);
    if (!masked) {
        services.WriteInteger(kMaskCreateSetting, 0);
    } else {
        if (*masked == 1)
            ui_->maskPasswordBox->setChecked(true);
        ui_->nameEdit->setText(services.ReadString(kNameSetting).value_or(QString()));
        ui_->emailEdit->setText(services.ReadString(kEmailSetting).value_or(QString()));
    }
    updatePasswordCaption();
    show();
    raise();
    activateWindow();
    ui_->nameEdit->setFocus();
}

std::optional<std::string> KeyWindow::askPassword()
{
    // The prompt borrows the window: a list or creation page that was open comes back.
    const bool wasShown = isVisible();
    const Page before = page();
    hide();

    showPage(Page::PasswordPrompt);
    ui_->promptEdit->clear();
    const auto masked = host_.services.ReadInteger(kMaskPromptSetting);
    if (!masked)
        host_.services.WriteInteger(kMaskPromptSetting, 0);
    else if (*masked == 1)
        ui_->maskPromptBox->setChecked(true);
    ui_->promptEdit->setFocus();

    // The caller (the engine) wipes the password it is given; the prompt's line edit is
    // emptied at once, which is as far as Qt's own copies can be reached.
    std::optional<std::string> password;
    if (exec() == QDialog::Accepted)
        password = SecretUtf8(ui_->promptEdit->text());
    ui_->promptEdit->clear();

    if (wasShown && before != Page::PasswordPrompt) {
        if (before == Page::CreateKey) {
            showPage(Page::CreateKey);
            show();
        } else {
            showKeyList();
        }
    }
    return password;
}

void KeyWindow::loadKeyList()
{
    // Every named record of the archive gets a row: nothing is hidden or dropped, whatever
    // the archive's size.
    const int selected = ui_->keyTable->currentRow();
    const std::optional<KeyRecord> keep = selected >= 0 && size_t(selected) < shownRecords_.size()
        ? std::optional(shownRecords_[size_t(selected)])
        : std::nullopt;
    shownRecords_ = TKeyStore(host_.keyFolder).Records();
    // Two keys under the same name and address show their fingerprints beside the address.
    const std::vector<bool> lookAlike = SharesNameAndEmail(shownRecords_);
    QTableWidget* table = ui_->keyTable;
    table->clearContents();
    table->setRowCount(int(shownRecords_.size()));
    int reselect = -1;
    for (size_t row = 0; row < shownRecords_.size(); ++row) {
        const KeyRecord& record = shownRecords_[row];
        const QString cells[] = { FromStored(record.name),
            lookAlike[row] ? FromStored(record.email) + Fingerprint(record) : FromStored(record.email),
            FromStored(record.publicKey) };
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            item->setToolTip(item->text());
            table->setItem(int(row), column, item);
        }
        if (keep && record == *keep)
            reselect = int(row);
    }
    // The key column is as wide as the longest key, so scrolling shows it whole.
    table->resizeColumnToContents(2);
    if (table->columnWidth(2) < 227)
        table->setColumnWidth(2, 227);
    if (reselect >= 0)
        table->selectRow(reselect);
    else
        table->setCurrentCell(-1, -1);
}

void KeyWindow::addKey()
{
    const auto chosen = host_.services.OpenFileName(this, text(Caption::OpenKeyFilter));
    if (chosen)
        ImportPublicKey(*chosen);
}

bool KeyWindow::ImportPublicKey(const QString& path)
{
    const KeyOutcome outcome = addKeyFile(path);
    tellOutcome(outcome, this);
    return outcome.ok();
}

KeyOutcome KeyWindow::addKeyFile(const QString& path)
{
    // A public-key file is a small regular file: a device, a pipe or a huge file named by
    // mistake is not read.
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || info.size() > kMaxKeyFileBytes))
        return { KeyOutcome::Kind::Failed, Msg::Failed,
            "Cannot open \"" + LocalPath(path)
                + "\": " + (info.isFile() ? "too large for a public key file" : "not a regular file") };
    const KeyOutcome outcome = TKeyStore(host_.keyFolder).AddPublicKeyFile(LocalPath(path));
    loadKeyList();
    if (outcome.ok())
        emit keysChanged();
    return outcome;
}

void KeyWindow::deleteKey()
{
    const int row = ui_->keyTable->currentRow();
    if (row < 0 || size_t(row) >= shownRecords_.size() || ui_->keyTable->selectedItems().isEmpty())
        return;
    const KeyRecord record = shownRecords_[size_t(row)];
    QString who = FromStored(record.name) + QStringLiteral(" - ") + FromStored(record.email);
    if (SharesNameAndEmail(shownRecords_)[size_t(row)])
        who += Fingerprint(record);
    if (!host_.services.Confirm(this, text(Caption::DeleteKeyConfirm).arg(who)))
        return;

    // The archive may have changed behind the list: delete the record shown, wherever it
    // now is, and never another one.
    const KeyOutcome outcome = TKeyStore(host_.keyFolder).DeleteRecord(record);
    loadKeyList();
    emit keysChanged();
    // A record already deleted elsewhere is simply gone from the list.
    if (!outcome.ok() && outcome.message != Msg::NoRecipient)
        tellOutcome(outcome, this);
}

void KeyWindow::createKeyPair()
{
    const std::string name = ui_->nameEdit->text().toStdString();
    const std::string email = ui_->emailEdit->text().toStdString();
    std::string password = SecretUtf8(ui_->passwordEdit->text());
    const ScopedWipe wipePassword(password);
    // Fields that would be refused are told before the question about the existing pair.
    if (const auto refusal = KeyPairFieldsRefusal(name, email, password)) {
        showError(this, message(*refusal));
        return;
    }
    TKeyStore store(host_.keyFolder);
    const bool replacing = store.HasKeyPair();
    if (replacing && !host_.services.Confirm(this, text(Caption::ReplaceKeyPairConfirm)))
        return;

    const QLocale locale = QLocale::system();
    const QString date = locale.toString(QDate::currentDate(), QLocale::ShortFormat);
    const QString time = locale.toString(QTime::currentTime(), QLocale::LongFormat);
    KeyOutcome outcome;
    {
        const WaitCursor wait;
        // A pair made meanwhile by another program is replaced only if the user said so.
        outcome = store.CreateKeyPair(name, email, password, date.toStdString(), time.toStdString(), replacing);
    }
    if (!outcome.ok()) {
        tellOutcome(outcome, this);
        return;
    }
    host_.services.WriteString(kNameSetting, ui_->nameEdit->text());
    host_.services.WriteString(kEmailSetting, ui_->emailEdit->text());
    host_.services.WriteInteger(kMaskCreateSetting, ui_->maskPasswordBox->isChecked() ? 1 : 0);
    // The password stays nowhere once the pair is made (masked or not, it could be read).
    ui_->passwordEdit->clear();
    tellOutcome(outcome, this);
    hide();
}

void KeyWindow::exportPublicKey(QWidget* parent)
{
    TKeyStore store(host_.keyFolder);
    const auto owner = store.OwnerName();
    if (!owner) {
        showError(parent, message(Msg::NoKeyCreated));
        return;
    }
    const auto chosen = host_.services.SaveFileName(
        parent, text(Caption::SaveKeyFilter), QStringLiteral("pkey"), FromStored(*owner) + QStringLiteral(".pkey"));
    if (!chosen)
        return;
    QString target = *chosen;
    if (QFileInfo(target).suffix().toUpper() != QLatin1String("PKEY")) {
        target += QStringLiteral(".pkey");
        // The dialog asked about the name it was given, not about this one.
        if (QFileInfo::exists(target) && !host_.services.Confirm(parent, text(Caption::ReplaceFileConfirm) + target))
            return;
    }

    const QString source = QString::fromStdString(store.PublicKeyPath().string());
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile() || !sourceInfo.isReadable()) {
        showError(parent, message(Msg::SourceAbsent));
        return;
    }
    // Choosing the public key file itself: it already is the export, and stays as it is.
    std::error_code ec;
    if (std::filesystem::equivalent(store.PublicKeyPath(), std::filesystem::path(LocalPath(target)), ec)) {
        showInformation(parent, message(Msg::KeyExported));
        return;
    }
    // A FIFO would stop the window until someone reads it; a device is no key file.
    struct stat st { };
    if (::stat(QFile::encodeName(target).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        showError(parent, text(Caption::NotRegularFile) + QDir::toNativeSeparators(target));
        return;
    }
    TVrCopyFile copier;
    copier.SourceFile = source;
    copier.DestFile = target;
    copier.CopyDateTime = true;
    try {
        copier.Execute();
    } catch (const std::exception& e) {
        showError(parent, message(Msg::Failed) + QString::fromUtf8(e.what()));
        return;
    }
    showInformation(parent, message(Msg::KeyExported));
}

bool KeyWindow::isPublicKeyFile(const QString& commandLineText)
{
    const QString name = QFileInfo(commandLineText).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && name.mid(dot).toUpper() == QLatin1String(".PKEY");
}

} // namespace lw::gui
