#pragma once

#include "core/base/Messages.h"
#include "core/keys/KeyStore.h"

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ui {
class KeyWindow;
}

namespace lw::gui {

class DesktopServices;
class PasswordMaskStyle;
enum class Caption;

// What the key window needs from the rest of the program.
struct KeyWindowHost {
    DesktopServices& services;
    std::filesystem::path keyFolder;
    // The language the program speaks at this moment; asked each time a text is shown.
    std::function<Language()> language;
};

// The key window: the list of other people's public keys, the creation of the own key pair
// and the password prompt of SHOW, one page each in one window. Created once, hidden when
// closed. Every box it shows is in the host's language of the moment.
class KeyWindow : public QDialog {
    Q_OBJECT
public:
    enum class Page { KeyList, CreateKey, PasswordPrompt };

    static constexpr int kWidth = 457;
    static constexpr int kHeight = 337;
    static constexpr int kPromptWidth = 217;
    static constexpr int kPromptHeight = 57;
    // Far above any public-key file (a name, an e-mail address and a key of a few hundred bytes).
    static constexpr qint64 kMaxKeyFileBytes = 64 * 1024;

    explicit KeyWindow(KeyWindowHost host, QWidget* parent = nullptr);
    ~KeyWindow() override;

    Page page() const;

    // The key list, modeless beside the main window; it reloads "Keys.dat" whenever it
    // becomes active.
    void showKeyList();
    // Reloads the key list when it is shown (the archive changed on the disk).
    void followArchive();
    // The creation of the own key pair, modeless; the name and e-mail address of the last
    // pair created are filled in.
    void showCreateKey();
    // The password prompt, modal. The typed password (UTF-8) once it is confirmed with OK or
    // Enter; nothing when the prompt is closed any other way. A key list or creation page
    // that was open comes back afterwards.
    std::optional<std::string> askPassword();

    // Adds the public key of a ".pkey" file to the archive and tells the outcome in a box;
    // true when the key was archived.
    bool ImportPublicKey(const QString& path);
    // The same in two steps, for a caller that tells the outcome elsewhere too: the import
    // (the list and keysChanged follow it), and the outcome's text and box.
    KeyOutcome addKeyFile(const QString& path);
    QString outcomeText(const KeyOutcome& outcome) const;
    void tellOutcome(const KeyOutcome& outcome, QWidget* parent);
    // Export key: copies "Personal Keys/Key.pkey" to a file chosen in a save dialog, keeping
    // its modification time. Boxes and the dialog are shown over parent.
    void exportPublicKey(QWidget* parent);

    // Sets every caption for the host's language of the moment (the language switch calls
    // it; every showing does too).
    void applyLanguage();
    // Brings the Caps Lock marker of the password captions up to date.
    void refreshCapsLock();

    // True when a command-line text names a public-key file: its extension, in any letter
    // case, is ".pkey".
    static bool isPublicKeyFile(const QString& commandLineText);

signals:
    // The archive was changed here (a key added or deleted).
    void keysChanged();

protected:
    bool event(QEvent* event) override;

private:
    void showPage(Page page);
    void activate();
    void loadKeyList();
    void addKey();
    void deleteKey();
    void createKeyPair();
    void updatePasswordCaption();
    void updateStrength();
    void maskPassword(bool masked);
    void maskPrompt(bool masked);
    QString text(Caption caption) const;
    QString message(Msg id) const;
    void showError(QWidget* parent, const QString& text);
    void showInformation(QWidget* parent, const QString& text);

    std::unique_ptr<Ui::KeyWindow> ui_;
    KeyWindowHost host_;
    PasswordMaskStyle* maskStyle_ = nullptr;
    std::vector<KeyRecord> shownRecords_;
};

} // namespace lw::gui
