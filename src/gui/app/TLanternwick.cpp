/*
 * Builds the main window entirely in code at fixed pixel positions, then drives the hide-and-show
 * workflow from it. Every signal, menu action, timer tick and Caps Lock callback goes through
 * Handler, which swallows exceptions and runs FormActivate once the outermost handler ends with an
 * activation due. FormActivate reads three integer settings through the desktop services and
 * replays them through the same click handlers the user triggers. HIDE and SHOW lock the controls
 * and start Timer1, whose single tick reports a finished HIDE, clears the form and unlocks. The
 * language is an int, 1 for English and 2 for French, passed to every caption lookup.
 */
#include "gui/app/TLanternwick.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <exception>

#include "core/app/Engine.h"
#include "core/base/Messages.h"
#include "core/base/CodePage.h"
#include "core/keys/KeyStore.h"
#include "gui/app/Captions.h"
#include "gui/app/Glyphs.h"
#include "gui/app/JpegPreview.h"
#include "gui/app/PasswordMaskStyle.h"
#include "gui/desktop/DesktopServices.h"
#include "gui/desktop/TKeyState.h"
#include "gui/desktop/TVrHyperLink.h"

namespace lw::gui {
namespace {

// Setting keys: "Password" holds 1 for masked and 0 otherwise, "Type of Cipher" 1 for asymmetric
// and 2 for symmetric, "Tongue" 1 for English and 2 for French.
const QString kPasswordSetting = QStringLiteral("Password");
const QString kCipherSetting = QStringLiteral("Type of Cipher");
const QString kTongueSetting = QStringLiteral("Tongue");

// The message tables take the same int language as the captions and give UTF-8 text.
QString Message(Msg id, int language) { return QString::fromUtf8(lw::Text(id, language)); }

// The stored message keeps CR LF line breaks; the text box works with LF.
std::string ToStored(const QString& text)
{
    QString crlf = text;
    // For example "a\nb" is stored as "a\r\nb".
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    return crlf.toStdString();
}

QString FromStored(const std::string& text)
{
    QString lf = QString::fromStdString(text);
    // Only CR LF pairs turn into LF; a lone CR stays in the text.
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lf;
}

// Characters as the stored text counts them: code points, a line break being CR LF.
int CharacterCount(const QString& text)
{
    int n = 0;
    for (const QChar c : text) {
        // A surrogate pair counts once: its low half is skipped. For example "a\n" plus one emoji
        // counts 1 + 2 + 1 = 4.
        if (c.isLowSurrogate())
            continue;
        n += c == u'\n' ? 2 : 1;
    }
    return n;
}

QString WholeNumber(int64_t n)
{
    // Always grouped, also in the C locale, whose default leaves the separator out.
    QLocale locale;
    // Only the grouping option is switched on; the default locale picks the separator itself.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(qlonglong(n));
}

// Names a widget in the same expression that creates it, so each member is assigned an already
// named control.
template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

TLanternwick::TLanternwick(DesktopServices& services, std::filesystem::path keyFolder, QWidget* parent)
    : QMainWindow(parent), services_(services), keyFolder_(std::move(keyFolder))
{
    setObjectName(QStringLiteral("Lanternwick"));
    // Captions start in English (1); FormActivate switches to French later when the stored tongue
    // says so.
    setWindowTitle(Text(Caption::WindowTitle, 1));
    setWindowIcon(ProgramIcon());
    // No maximise button: the window keeps the fixed size set at the end of the constructor.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Arial where installed, otherwise Liberation Sans.
    QFont font(QStringList {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(13);
    setFont(font);
    setAcceptDrops(true);

    // Menus and controls must exist before ApplyLanguage and ShowPlaceholder below touch them.
    BuildMenus();
    BuildControls();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // SetLocked(true) starts this one-second timer; Timer1Timer stops it again at its first tick.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Handler([this] { Timer1Timer(); }); });

    KeyState1 = new TKeyState(services_, this);
    KeyState1->setObjectName(QStringLiteral("KeyState1"));
    // The Caps Lock callback goes through Handler like every other event.
    KeyState1->OnCapsLock = [this](TKeyState*) { Handler([this] { KeyState1CapsLock(); }); };

    ApplyLanguage(1);
    ShowPlaceholder();
    // ShowPlaceholder's text change also reaches Edit2Change through its signal; the direct call
    // makes sure ErasePicture1 matches the placeholder even if no change was emitted.
    Edit2Change();
    // The resource state: asymmetric mode checked, its controls set, the list still empty.
    RadioButton2->setChecked(true);
    GroupBox2->setEnabled(false);
    GroupBox5->setEnabled(true);

    adjustSize();
    // Fixed at the size the laid-out controls need, so the window cannot be resized.
    setFixedSize(sizeHint());
}

TLanternwick::~TLanternwick() = default;

void TLanternwick::BuildMenus()
{
    // Adds a named action to a menu and routes its trigger through Handler to the member function
    // given.
    auto action = [this](QMenu* menu, const char* name, auto handler) {
        QAction* a = menu->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        // The member-function pointer is captured by value and called on this.
        connect(a, &QAction::triggered, this, [this, handler] { Handler([this, handler] { (this->*handler)(); }); });
        return a;
    };
    // Menus and actions start with no text; ApplyLanguage gives every caption.
    Options1 = Named(menuBar()->addMenu(QString()), "Options1");
    MaskedPassword1 = action(Options1, "MaskedPassword1", &TLanternwick::MaskedPassword1Click);
    // Checkable, but MaskedPassword1Click decides from Edit1's echo mode rather than from this
    // check mark.
    MaskedPassword1->setCheckable(true);
    ErasePicture1 = action(Options1, "ErasePicture1", &TLanternwick::ErasePicture1Click);
    // Enabled by Edit2Change once Edit2 shows something other than a placeholder.
    ErasePicture1->setEnabled(false);
    ClearAll1 = action(Options1, "ClearAll1", &TLanternwick::ClearAll1Click);

    // The key window's items; they open it once it exists.
    Tools1 = Named(menuBar()->addMenu(QString()), "Tools1");
    // These three actions get no handler here and stay disabled.
    CreateKey1 = Named(Tools1->addAction(QString()), "CreateKey1");
    ExportKey1 = Named(Tools1->addAction(QString()), "ExportKey1");
    Keys1 = Named(Tools1->addAction(QString()), "Keys1");
    for (QAction* a : {CreateKey1, ExportKey1, Keys1})
        a->setEnabled(false);

    N1 = Named(menuBar()->addMenu(QString()), "N1");
    Help1 = action(N1, "Help1", &TLanternwick::Help1Click);
    About1 = action(N1, "About1", &TLanternwick::About1Click);
    // The Website item and the hyperlink share one handler.
    Website1 = action(N1, "Website1", &TLanternwick::VrHyperLink1Click);
}

void TLanternwick::BuildControls()
{
    // A fixed-size client area: every control below is placed at absolute pixel coordinates inside
    // it.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    GroupBox6 = Named(new QGroupBox(client), "GroupBox6");
    GroupBox6->setGeometry(4, 0, 457, 42);
    RadioButton2 = Named(new QRadioButton(GroupBox6), "RadioButton2");
    RadioButton2->setGeometry(8, 17, 223, 19);
    RadioButton1 = Named(new QRadioButton(GroupBox6), "RadioButton1");
    RadioButton1->setGeometry(293, 17, 162, 19);
    // clicked fires on user clicks only, not on setChecked; FormActivate therefore calls the click
    // handlers itself.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { Handler([this] { RadioButton1Click(); }); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { Handler([this] { RadioButton2Click(); }); });

    GroupBox5 = Named(new QGroupBox(client), "GroupBox5");
    GroupBox5->setGeometry(4, 44, 457, 46);
    ComboBox1 = Named(new QComboBox(GroupBox5), "ComboBox1");
    ComboBox1->setGeometry(8, 17, 441, 22);
    // Not editable, so each row index maps straight onto recipients_.
    ComboBox1->setEditable(false);

    GroupBox2 = Named(new QGroupBox(client), "GroupBox2");
    GroupBox2->setGeometry(4, 92, 228, 46);
    Edit1 = Named(new QLineEdit(GroupBox2), "Edit1");
    Edit1->setGeometry(8, 18, 212, 21);
    Edit1->setMaxLength(kMaxPasswordCharacters);
    // Built on Fusion and parented to the window, since setStyle does not take ownership of the
    // style.
    maskStyle_ = new PasswordMaskStyle(QStringLiteral("Fusion"));
    maskStyle_->setParent(this);
    Edit1->setStyle(maskStyle_);
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Handler([this] { Edit1Change(); }); });

    GroupBox1 = Named(new QGroupBox(client), "GroupBox1");
    GroupBox1->setGeometry(4, 140, 228, 186);
    Memo1 = Named(new QPlainTextEdit(GroupBox1), "Memo1");
    Memo1->setGeometry(8, 18, 212, 160);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setAcceptDrops(false);  // a dropped picture opens; it does not become text
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Handler([this] { Memo1Change(); }); });

    GroupBox3 = Named(new QGroupBox(client), "GroupBox3");
    GroupBox3->setGeometry(236, 92, 225, 234);
    Edit2 = Named(new QLineEdit(GroupBox3), "Edit2");
    Edit2->setGeometry(8, 18, 152, 21);
    // Read-only: its text changes only through OpenPicture, ShowPlaceholder, Button1Click and
    // ApplyLanguage, and each change reaches Edit2Change.
    Edit2->setReadOnly(true);
    connect(Edit2, &QLineEdit::textChanged, this, [this] { Handler([this] { Edit2Change(); }); });
    Button1 = Named(new QPushButton(GroupBox3), "Button1");
    Button1->setGeometry(164, 17, 53, 23);
    connect(Button1, &QPushButton::clicked, this, [this] { Handler([this] { Button1Click(); }); });
    Bevel1 = Named(new QFrame(GroupBox3), "Bevel1");
    Bevel1->setGeometry(8, 45, 209, 128);
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Image1 = Named(new QLabel(Bevel1), "Image1");
    // Inset two pixels inside the sunken bevel; OpenPicture scales the preview to this size.
    Image1->setGeometry(2, 2, 205, 124);
    Image1->setAlignment(Qt::AlignCenter);
    GroupBox4 = Named(new QGroupBox(GroupBox3), "GroupBox4");
    GroupBox4->setGeometry(8, 177, 209, 50);
    Edit3 = Named(new QLineEdit(GroupBox4), "Edit3");
    // The destination name; Timer1Timer measures the picture itself instead of the destination
    // when this is empty.
    Edit3->setGeometry(8, 20, 193, 21);

    Panel1 = Named(new QFrame(client), "Panel1");
    Panel1->setGeometry(0, 328, kClientWidth, 46);
    QFont bold = font();
    bold.setBold(true);
    BitBtn1 = Named(new QPushButton(Panel1), "BitBtn1");
    BitBtn1->setIcon(HidePicture());
    BitBtn2 = Named(new QPushButton(Panel1), "BitBtn2");
    BitBtn2->setIcon(ShowPicture());
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        b->setFont(bold);
        b->setIconSize(QSize(24, 24));
    }
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Handler([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Handler([this] { BitBtn2Click(); }); });

    VrHyperLink1 = Named(new TVrHyperLink(client), "VrHyperLink1");
    VrHyperLink1->setGeometry(0, 377, kClientWidth, 20);
    QFont link(QStringList {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    link.setPixelSize(16);
    link.setBold(true);
    QFont linkEnter = link;
    linkEnter.setUnderline(true);
    // Underlined and in another colour while the pointer is over the link.
    VrHyperLink1->SetFontEnter(linkEnter, QColor(0, 255, 128));
    VrHyperLink1->SetFontLeave(link, QColor(0, 128, 255));
    // The resting background follows the window's button colour.
    VrHyperLink1->SetColorLeave(palette().color(QPalette::Button));
    VrHyperLink1->SetCaption(Text(Caption::HyperLink, 1));
    connect(VrHyperLink1, &TVrHyperLink::clicked, this, [this] { Handler([this] { VrHyperLink1Click(); }); });

    StatusBar1 = Named(new QFrame(client), "StatusBar1");
    StatusBar1->setGeometry(0, 397, kClientWidth, 19);
    StatusPanel0 = Named(new QLabel(StatusBar1), "StatusPanel0");
    StatusPanel0->setGeometry(0, 0, 422, 19);
    StatusPanel1 = Named(new QLabel(StatusBar1), "StatusPanel1");
    StatusPanel1->setGeometry(423, 0, 42, 19);
    for (QLabel* panel : {StatusPanel0, StatusPanel1}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(2);
    }

    BitBtn3 = Named(new QToolButton(client), "BitBtn3");
    BitBtn3->setGeometry(425, 400, 17, 12);
    BitBtn3->setIcon(FrenchFlag());
    BitBtn4 = Named(new QToolButton(client), "BitBtn4");
    BitBtn4->setGeometry(445, 400, 17, 12);
    BitBtn4->setIcon(EnglishFlag());
    // The flag buttons sit over the right end of the status bar; raise keeps them above it.
    for (QToolButton* b : {BitBtn3, BitBtn4}) {
        b->setIconSize(QSize(17, 12));
        b->setAutoRaise(true);
        b->raise();
    }
    // The flag hints are set once here; ApplyLanguage leaves them as they are.
    BitBtn3->setToolTip(Text(Caption::FrenchHint, 1));
    BitBtn3->setAccessibleName(Text(Caption::FrenchHint, 1));
    BitBtn4->setToolTip(Text(Caption::EnglishHint, 1));
    BitBtn4->setAccessibleName(Text(Caption::EnglishHint, 1));
    connect(BitBtn3, &QToolButton::clicked, this, [this] { Handler([this] { BitBtn3Click(); }); });
    connect(BitBtn4, &QToolButton::clicked, this, [this] { Handler([this] { BitBtn4Click(); }); });
}

// Sets every caption for the language given (1 English, anything else French) without changing
// language_; callers update it afterwards.
void TLanternwick::ApplyLanguage(int language)
{
    auto t = [language](Caption c) { return Text(c, language); };
    const bool english = language == 1;
    MaskedPassword1->setText(t(Caption::MaskedPassword));
    ErasePicture1->setText(t(Caption::ErasePicture));
    ClearAll1->setText(t(Caption::ClearAll));
    Tools1->setTitle(t(Caption::Tools));
    CreateKey1->setText(t(Caption::CreateKey));
    ExportKey1->setText(t(Caption::ExportKey));
    Keys1->setText(t(Caption::Keys));
    Help1->setText(t(Caption::Help));
    About1->setText(t(Caption::About));
    Website1->setText(t(Caption::Website));
    // "Options" and "?" are the same in both languages.
    Options1->setTitle(t(Caption::Options));
    N1->setTitle(t(Caption::QuestionMark));
    GroupBox6->setTitle(t(Caption::TypeOfEncryption));
    RadioButton2->setText(t(Caption::Asymmetric));
    // Keeps y and height and changes only x and width, making room for the longer French captions.
    RadioButton2->setGeometry(english ? 8 : 2, RadioButton2->y(), english ? 223 : 263, RadioButton2->height());
    RadioButton1->setText(t(Caption::Symmetric));
    RadioButton1->setGeometry(english ? 293 : 286, RadioButton1->y(), english ? 162 : 176, RadioButton1->height());
    GroupBox5->setTitle(t(Caption::PublicKeyChoice));
    GroupBox2->setTitle(t(Caption::Password));
    GroupBox3->setTitle(t(Caption::Picture));
    GroupBox4->setTitle(t(Caption::DestinationName));
    // Only a placeholder is translated; a picture's file name stays.
    if (IsPlaceholder(Edit2->text()))
        Edit2->setText(Message(Msg::SelectPicture, language));
    Button1->setText(t(Caption::Open));
    Image1->setToolTip(t(Caption::Preview));
    Image1->setAccessibleName(t(Caption::Preview));
    // Resets the message box title to its plain caption, dropping any remaining-characters count
    // until the next edit.
    GroupBox1->setTitle(t(Caption::TextFresh));
    BitBtn1->setText(t(Caption::Hide));
    BitBtn1->setAccessibleName(t(Caption::Hide));
    // The two main buttons also move and widen for the French captions.
    BitBtn1->setGeometry(english ? 64 : 53, 6, english ? 89 : 110, 34);
    BitBtn2->setText(t(Caption::Show));
    BitBtn2->setAccessibleName(t(Caption::Show));
    BitBtn2->setGeometry(english ? 304 : 288, 6, english ? 91 : 120, 34);
}

template <class Body>
void TLanternwick::Handler(Body&& body)
{
    // Every handler ends quietly on an unexpected exception, keeping what it changed; HIDE
    // and SHOW catch their own and report them. A modal window closed inside the handler
    // activates the window again once the handler is done.
    ++handlerDepth_;
    try {
        body();
    } catch (...) {
    }
    // FormActivate runs only when the outermost handler ends with activationDue_ set; nested
    // handlers leave it waiting.
    if (--handlerDepth_ == 0 && activationDue_) {
        activationDue_ = false;
        // The depth is raised around FormActivate so any handler it sets off nests instead of
        // reaching this branch again.
        ++handlerDepth_;
        try {
            FormActivate();
        } catch (...) {
        }
        --handlerDepth_;
    }
}

bool TLanternwick::event(QEvent* e)
{
    // Later activations follow the program's own modal windows (AfterModal); switching from
    // another program does not re-read the settings.
    if (e->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        Handler([this] { FormActivate(); });
    }
    return QMainWindow::event(e);
}

void TLanternwick::ShowError(const QString& text)
{
    services_.ShowError(this, text);
    AfterModal();
}

void TLanternwick::ShowInformation(const QString& text)
{
    services_.ShowInformation(this, text);
    AfterModal();
}

void TLanternwick::ShowFailure(const std::string& reason)
{
    // The failure message is followed directly by the reason text.
    ShowError(Message(Msg::Failed, language_) + QString::fromStdString(reason));
}

QString TLanternwick::StatusText() const { return StatusPanel0->text(); }

void TLanternwick::SetStatus(const QString& text)
{
    StatusPanel0->setText(text);
    // repaint paints at once rather than at the next event-loop pass, so "Coding" or "Decoding"
    // shows while HIDE or SHOW run synchronously.
    StatusPanel0->repaint();
}

void TLanternwick::SetMemoText(const QString& text)
{
    // Text put in by the program is not held to the typing limit: a long message's
    // hexadecimal text is shown whole.
    settingMemo_ = true;
    Memo1->setPlainText(text);
    settingMemo_ = false;
}

bool TLanternwick::IsPlaceholder(const QString& text) const
{
    // Both languages are checked, so a placeholder shown before a language switch is still
    // recognised.
    return text == Message(Msg::SelectPicture, 1) || text == Message(Msg::SelectPicture, 2);
}

// picturePath_ can be empty after ClearAll1Click or a successful erase.
bool TLanternwick::PictureChosen() const { return !picturePath_.isEmpty() && !IsPlaceholder(picturePath_); }

void TLanternwick::ShowPlaceholder() { Edit2->setText(Message(Msg::SelectPicture, language_)); }

void TLanternwick::ClearPreview() { Image1->clear(); }

void TLanternwick::SetLocked(bool locked)
{
    // Locking disables HIDE, SHOW, Open, About and the whole Options menu, and starts Timer1;
    // Timer1Timer unlocks at its tick.
    for (QWidget* w : {static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(BitBtn2), static_cast<QWidget*>(Button1)})
        w->setEnabled(!locked);
    About1->setEnabled(!locked);
    Options1->menuAction()->setEnabled(!locked);
    if (locked)
        Timer1->start();
    else
        Timer1->stop();
}

void TLanternwick::SetMasked(bool masked)
{
    MaskedPassword1->setChecked(masked);
    // The check mark and the echo mode are always set together here.
    Edit1->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

void TLanternwick::WriteDefaultSettings()
{
    // Defaults: unmasked, asymmetric, English.
    services_.WriteInteger(kPasswordSetting, 0);
    services_.WriteInteger(kCipherSetting, 1);
    services_.WriteInteger(kTongueSetting, 1);
}

void TLanternwick::FormActivate()
{
    // Refreshes the password caption for the Caps Lock state before the settings are read.
    KeyState1CapsLock();
    services_.WriteAssociation();

    const auto masked = services_.ReadInteger(kPasswordSetting);
    // The settings are read in order; the first missing one writes all three defaults and ends, so
    // later settings are not applied this time.
    if (!masked)
        return WriteDefaultSettings();
    // Any value other than 1 unmasks the password.
    SetMasked(*masked == 1);

    const auto cipher = services_.ReadInteger(kCipherSetting);
    if (!cipher)
        return WriteDefaultSettings();
    // Checking a radio button that was not checked runs its click handler.
    auto check = [this](QRadioButton* button, void (TLanternwick::*click)()) {
        if (!button->isChecked()) {
            button->setChecked(true);
            (this->*click)();
        }
    };
    // RadioButton1 is checked first whatever the setting; any value but 2 then moves to
    // RadioButton2. For asymmetric from the starting state both click handlers run, writing 2 then
    // 1, and RadioButton2Click reloads the recipient list at each such activation.
    check(RadioButton1, &TLanternwick::RadioButton1Click);
    if (*cipher != 2)
        check(RadioButton2, &TLanternwick::RadioButton2Click);

    const auto tongue = services_.ReadInteger(kTongueSetting);
    if (!tongue)
        return WriteDefaultSettings();
    // Only 2 switches to French; any other value leaves the current language.
    if (*tongue == 2)
        BitBtn3Click();
}

void TLanternwick::Button1Click()
{
    // A placeholder is cleared while the dialog is open.
    if (IsPlaceholder(Edit2->text()))
        Edit2->clear();
    const auto chosen = services_.OpenFileName(this, Text(Caption::OpenPictureFilter, language_));
    // Comes before the picture is opened, right after the dialog closes.
    AfterModal();
    if (chosen) {
        OpenPicture(*chosen);
    } else {
        // The earlier picture stays the one HIDE and SHOW work on.
        ShowPlaceholder();
        ClearPreview();
    }
}

void TLanternwick::OpenPicture(const QString& path)
{
    const QFileInfo info(path);
    // The absolute path is kept for HIDE and SHOW; only the file name is shown.
    picturePath_ = info.absoluteFilePath();
    Edit2->setText(info.fileName());
    ClearPreview();
    const qreal ratio = devicePixelRatioF();
    const QSize shown = Image1->size();
    // Decoded at the preview's device-pixel size, e.g. 205 x 124 at ratio 2 gives 410 x 248, which
    // setDevicePixelRatio shows at 205 x 124.
    const QImage decoded = DecodePreview(picturePath_.toStdString(), shown * ratio);
    // A file that does not decode leaves the preview empty but still becomes the chosen picture.
    if (!decoded.isNull()) {
        // A stretched picture: it fills the preview whatever its proportions.
        QPixmap pixmap = QPixmap::fromImage(
            decoded.scaled(shown * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        Image1->setPixmap(pixmap);
    }
    // The size before HIDE, reported by Timer1Timer as the old size; QFileInfo gives 0 for a
    // missing file.
    fileSize_ = QFileInfo(picturePath_).size();
}

void TLanternwick::Edit1Change()
{
    // The caption has a Caps Lock variant both with and without the count.
    const bool caps = KeyState1->GetCapsLock();
    const QString text = Edit1->text();
    if (text.isEmpty()) {
        GroupBox2->setTitle(Text(caps ? Caption::PasswordCaps : Caption::Password, language_));
        return;
    }
    // Counted like the stored text, so a surrogate pair is one character.
    const int n = CharacterCount(text);
    GroupBox2->setTitle(Text(caps ? Caption::PasswordCapsCounter : Caption::PasswordCounter, language_) +
                        QString::number(n) +
                        Text(n == 1 ? Caption::PasswordOneCharacter : Caption::PasswordCharacters, language_));
}

void TLanternwick::TrimMemoToLimit()
{
    // The box takes at most 30 000 characters: what was typed or pasted beyond that is cut
    // off where it went in.
    const QString text = Memo1->toPlainText();
    // kMaxMessageCharacters is compared with CR LF counting; excess is how much must go.
    int excess = CharacterCount(text) - kMaxMessageCharacters;
    if (excess <= 0)
        return;
    // Removal walks back from the cursor, i.e. from the end of what was just typed or pasted.
    int end = Memo1->textCursor().position();
    int start = end;
    while (excess > 0 && start > 0) {
        --start;
        // Stepping onto a low surrogate steps once more, so a pair is removed whole and counts as
        // one.
        if (text[start].isLowSurrogate() && start > 0)
            --start;
        // A line break removes two counted characters, so excess can end at -1 and the text sits
        // one under the limit.
        excess -= text[start] == u'\n' ? 2 : 1;
    }
    QString kept = text.left(start) + text.mid(end);
    // When the cursor was too near the start to remove enough before it, the remainder is cut from
    // the end.
    if (excess > 0)
        kept.chop(excess);
    // SetMemoText keeps the Memo1Change this triggers from trimming again.
    SetMemoText(kept);
    QTextCursor cursor = Memo1->textCursor();
    // The cursor goes where the cut began, clamped to the new length.
    cursor.setPosition(qMin(start, int(kept.size())));
    Memo1->setTextCursor(cursor);
}

void TLanternwick::Memo1Change()
{
    // Program-set text skips the trim but still gets a count.
    if (!settingMemo_)
        TrimMemoToLimit();
    // Characters left, e.g. 30 000 - 29 999 = 1; text the program put in can push it to zero or
    // below.
    const int resting = kMaxMessageCharacters - CharacterCount(Memo1->toPlainText());
    GroupBox1->setTitle(Text(Caption::TextCounter, language_) + WholeNumber(resting) +
                        Text(resting <= 1 ? Caption::OneCharacterResting : Caption::CharactersResting, language_));
}

void TLanternwick::KeyState1CapsLock()
{
    // Sets the plain caption, replacing any character count until Edit1 changes again.
    GroupBox2->setTitle(Text(KeyState1->GetCapsLock() ? Caption::PasswordCaps : Caption::Password, language_));
}

void TLanternwick::MaskedPassword1Click()
{
    // The action has already flipped its check mark when it is triggered by the user.
    const bool masked = Edit1->echoMode() != QLineEdit::Password;
    SetMasked(masked);
    // Stored as 1 for masked, 0 for shown.
    services_.WriteInteger(kPasswordSetting, masked ? 1 : 0);
}

// Asymmetric mode: the password is cleared and its box disabled, the recipient box enabled and
// refilled from the key archive in keyFolder_.
void TLanternwick::RadioButton2Click()
{
    QPalette white = ComboBox1->palette();
    white.setColor(QPalette::Base, Qt::white);
    ComboBox1->setPalette(white);
    Edit1->clear();
    QPalette grey = Edit1->palette();
    grey.setColor(QPalette::Base, palette().color(QPalette::Button));
    Edit1->setPalette(grey);
    GroupBox2->setEnabled(false);
    GroupBox5->setEnabled(true);
    services_.WriteInteger(kCipherSetting, 1);
    ComboBox1->clear();
    // recipients_ keeps the combo box's row order; BitBtn1Click picks the recipient by row index.
    recipients_ = TKeyStore(keyFolder_).Records();
    for (const KeyRecord& record : recipients_)
        ComboBox1->addItem(QString::fromStdString(FromCodePage(record.name)) + QStringLiteral(" - ") +
                           QString::fromStdString(FromCodePage(record.email)));
    // No recipient is chosen after a reload.
    ComboBox1->setCurrentIndex(-1);
}

// Symmetric mode: the recipient box is greyed and deselected but keeps its rows and recipients_;
// the password box is enabled.
void TLanternwick::RadioButton1Click()
{
    QPalette grey = ComboBox1->palette();
    grey.setColor(QPalette::Base, palette().color(QPalette::Button));
    ComboBox1->setPalette(grey);
    ComboBox1->setCurrentIndex(-1);
    QPalette white = Edit1->palette();
    white.setColor(QPalette::Base, Qt::white);
    Edit1->setPalette(white);
    GroupBox2->setEnabled(true);
    GroupBox5->setEnabled(false);
    services_.WriteInteger(kCipherSetting, 2);
}

void TLanternwick::ClearAll1Click()
{
    Edit1->clear();
    Edit3->clear();
    // SetMemoText triggers Memo1Change, which sets a count title; the cleared caption set
    // afterwards replaces it.
    SetMemoText(QString());
    ComboBox1->setCurrentIndex(-1);
    ShowPlaceholder();
    ClearPreview();
    // The mode, the language and the recipient rows stay as they are.
    SetStatus(QString());
    GroupBox1->setTitle(Text(Caption::TextCleared, language_));
    picturePath_.clear();
    destinationPath_.clear();
    hidden_ = 0;
    fileSize_ = 0;
}

void TLanternwick::ErasePicture1Click()
{
    // Confirmation comes first; nothing is deleted when the answer is no or no picture is chosen.
    const bool yes = services_.Confirm(this, Text(Caption::EraseConfirm, language_));
    AfterModal();
    if (!yes || !PictureChosen())
        return;
    QFile picture(picturePath_);
    // On failure the path stays chosen and the error adds QFile's own reason.
    if (!picture.remove()) {
        ShowError(Text(Caption::EraseFailed, language_) + picture.errorString());
        return;
    }
    // destinationPath_ and fileSize_ are left as they are.
    ClearPreview();
    picturePath_.clear();
    ShowPlaceholder();
}

void TLanternwick::Edit2Change()
{
    const QString shown = Edit2->text();
    // Any text other than a placeholder enables Erase, the empty text of an open dialog included.
    ErasePicture1->setEnabled(!IsPlaceholder(shown));
}

void TLanternwick::Help1Click()
{
    // The help page lives beside the executable, its file name chosen by language.
    const QString page = QCoreApplication::applicationDirPath() + u'/' + Text(Caption::HelpFile, language_);
    services_.OpenDocument(page);
}

void TLanternwick::VrHyperLink1Click() { services_.OpenDocument(Text(Caption::WebsiteAddress, language_)); }

void TLanternwick::About1Click()
{
    // With no About box set, the menu item does nothing.
    if (ShowAbout) {
        ShowAbout();
        AfterModal();
    }
}

void TLanternwick::BitBtn1Click()
{
    HideRequest request;
    // With no chosen picture the request carries an empty path.
    request.picturePath = PictureChosen() ? picturePath_.toStdString() : std::string();
    request.destination = Edit3->text().toStdString();
    request.message = ToStored(Memo1->toPlainText());
    request.mode = RadioButton1->isChecked() ? CipherMode::Symmetric : CipherMode::Asymmetric;
    request.password = Edit1->text().toStdString();
    const int chosen = ComboBox1->currentIndex();
    // A row of -1 or out of range leaves the request's recipient as default-constructed.
    if (chosen >= 0 && static_cast<size_t>(chosen) < recipients_.size())
        request.recipient = recipients_[static_cast<size_t>(chosen)];
    request.alreadyHidden = hidden_ == 1;

    // Kept so a refusal can put the earlier status back.
    const QString before = StatusText();
    SetStatus(Message(Msg::Coding, language_));
    HideResult result;
    try {
        result = Hide(request);
    } catch (const std::exception& e) {
        result.outcome = Outcome::Failed;
        result.reason = e.what();
    }
    switch (result.outcome) {
    case Outcome::Done:
        // With hidden_ set, the timer tick after the lock reports the sizes and clears the form.
        hidden_ = 1;
        destinationPath_ = QString::fromStdString(result.destinationPath);
        // The message box shows the text Hide returns as the comment.
        SetMemoText(FromStored(result.comment));
        SetStatus(Message(Msg::CodingDone, language_));
        SetLocked(true);
        break;
    case Outcome::Refused:
        // A refusal leaves hidden_ and the lock as they were.
        SetStatus(before);
        ShowError(Message(result.message, language_));
        break;
    case Outcome::Cancelled:
    case Outcome::Failed:
        // Reported, and the window is ready for another try.
        hidden_ = 0;
        SetStatus(QString());
        SetLocked(false);
        ShowFailure(result.reason);
        break;
    }
}

void TLanternwick::BitBtn2Click()
{
    ShowRequest request;
    request.picturePath = PictureChosen() ? picturePath_.toStdString() : std::string();
    request.mode = RadioButton1->isChecked() ? CipherMode::Symmetric : CipherMode::Asymmetric;
    request.password = Edit1->text().toStdString();
    request.keyFolder = keyFolder_.string();
    // Returns nothing when no prompt is set; after a prompt it runs AfterModal like every other
    // modal window.
    request.askKeyPairPassword = [this]() -> std::optional<std::string> {
        if (!KeyPairPrompt)
            return std::nullopt;
        auto password = KeyPairPrompt();
        AfterModal();
        return password;
    };

    // Kept so a refusal that did not touch the message can put the earlier status back.
    const QString before = StatusText();
    SetStatus(Message(Msg::Decoding, language_));
    ShowResult result;
    try {
        result = Show(request);
    } catch (const std::exception& e) {
        result.outcome = Outcome::Failed;
        result.reason = e.what();
    }
    // Clears the message and status; the cleared caption is set after SetMemoText so it replaces
    // the count.
    auto decodingFailed = [this] {
        SetMemoText(QString());
        GroupBox1->setTitle(Text(Caption::TextCleared, language_));
        SetStatus(QString());
    };
    switch (result.outcome) {
    case Outcome::Done:
        // hidden_ is not set, so the timer tick only clears the status and unlocks.
        SetMemoText(FromStored(result.text));
        SetStatus(Message(Msg::DecodingDone, language_));
        SetLocked(true);
        break;
    case Outcome::Refused:
        // A picture without a comment is refused before anything is decoded; a comment that
        // does not decode has already gone through the message box.
        if (result.message == Msg::BadPassword || result.message == Msg::PrivateKeyMissing ||
            (result.message == Msg::NoMessage && !result.comment.empty()))
            decodingFailed();
        else
            SetStatus(before);
        // Every refusal ends with its message box, whichever status was chosen.
        ShowError(Message(result.message, language_));
        break;
    case Outcome::Cancelled:
        // A cancelled SHOW shows no message box.
        decodingFailed();
        break;
    case Outcome::Failed:
        // Unlocks at once instead of waiting for the timer.
        SetStatus(QString());
        SetLocked(false);
        ShowFailure(result.reason);
        break;
    }
}

void TLanternwick::Timer1Timer()
{
    // One tick only: the completion step runs once per HIDE or SHOW.
    Timer1->stop();
    SetStatus(QString());
    if (hidden_ == 1) {
        const int lang = language_;
        // Built before ClearAll1Click, which clears destinationPath_, Edit3 and fileSize_.
        QString report = Message(Msg::ReportHidden, lang) + destinationPath_ + Message(Msg::ReportOldSize, lang) +
                         WholeNumber(fileSize_) + Message(Msg::ReportOldUnit, lang);
        // Edit3 still holds the typed name here: empty means the size is read from the picture
        // itself.
        const QString written = Edit3->text().isEmpty() ? picturePath_ : destinationPath_;
        fileSize_ = QFileInfo(written).size();
        // Both sizes are grouped, e.g. 120 000 before and 121 536 after.
        report += Message(Msg::ReportNewSize, lang) + WholeNumber(fileSize_) + Message(Msg::ReportNewUnit, lang);
        ClearAll1Click();
        ShowInformation(report);
    }
    // Unlocks after a SHOW as well as after a HIDE.
    SetLocked(false);
}

void TLanternwick::BitBtn3Click()
{
    // Captions change first, then language_, then the stored tongue; ApplyLanguage works from its
    // argument alone.
    ApplyLanguage(2);
    language_ = 2;
    services_.WriteInteger(kTongueSetting, 2);
}

void TLanternwick::BitBtn4Click()
{
    ApplyLanguage(1);
    language_ = 1;
    services_.WriteInteger(kTongueSetting, 1);
}

void TLanternwick::BringToFront()
{
    // A minimised window is restored before it is raised and activated.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TLanternwick::dragEnterEvent(QDragEnterEvent* event)
{
    const auto urls = event->mimeData()->urls();
    // Only one local file, and only while Open is enabled, i.e. the window is not locked.
    if (urls.size() == 1 && urls.first().isLocalFile() && Button1->isEnabled()) {
        const QString suffix = QFileInfo(urls.first().toLocalFile()).suffix().toLower();
        // The suffix test ignores case: "JPG" and "Jpeg" are accepted as well.
        if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
            event->acceptProposedAction();
    }
}

void TLanternwick::dropEvent(QDropEvent* event)
{
    const auto urls = event->mimeData()->urls();
    // Checked again at the drop, since the lock can change while dragging.
    if (urls.isEmpty() || !Button1->isEnabled())
        return;
    const QString path = urls.first().toLocalFile();
    event->acceptProposedAction();
    // Opens straight away with no dialog; Handler keeps any exception from leaving the event.
    Handler([this, path] { OpenPicture(path); });
}

}  // namespace lw::gui
