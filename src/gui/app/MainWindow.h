#pragma once

#include "core/app/Engine.h"
#include "core/base/Messages.h"
#include "core/keys/KeyStore.h"

#include <QMainWindow>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace Ui {
class MainWindow;
}

namespace lw::gui {

class DesktopServices;
class MainSettings;
class PasswordMaskStyle;
class TKeyState;
class WatchedFile;

// What the key window lends the main window: the Tools menu's three commands and the
// password prompt of an asymmetric SHOW. A command left empty keeps its menu item disabled;
// without a prompt, asymmetric SHOW goes no further than asking.
struct KeyCommands {
    std::function<void()> createKey;
    std::function<void()> exportKey;
    std::function<void()> showKeys;
    std::function<std::optional<std::string>()> askKeyPairPassword;
};

// The main window: the hiding workflow. The form (MainWindow.ui) holds the controls; this
// class holds what they do. Tests reach the controls by object name.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(DesktopServices& services, std::filesystem::path keyFolder, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The language every window speaks in, and the services and key folder they share.
    Language language() const { return language_; }
    DesktopServices& services() const { return services_; }
    const std::filesystem::path& keyFolder() const { return keyFolder_; }
    // Caps Lock as the lock-key monitor sees it.
    bool capsLockOn() const;

    // Window state.
    QString picturePath() const { return picturePath_; }
    QString destinationPath() const { return destinationPath_; }
    int64_t fileSize() const { return fileSize_; }
    bool hidden() const { return hidden_; }
    QString statusText() const;

    // Writes the ".pkey" association and applies the stored settings. Runs at the first
    // activation and after each of the program's modal windows and message boxes.
    void activate();
    // Tells the window that one of the program's modal windows closed: it activates again
    // once the running handler is done (at once when none is running).
    void modalWindowClosed();
    // Fills the recipient list from the key archive as it is now; the recipient chosen stays
    // chosen while the archive holds it.
    void refreshRecipients();
    // Opens a picture as the Open dialog does once a file is chosen (also a dropped file).
    void loadPicture(const QString& path);
    // Restores the window when minimised and brings it to the front (a second start).
    void bringToFront();

    void setKeyCommands(KeyCommands commands);
    // The folder of the help pages ("Help.html", "Aide.html"); the program's own folder
    // unless set.
    void setHelpFolder(const QString& folder);
    // Shows the About box, modally.
    void setAboutBox(std::function<void()> show);
    // The Argon2id limits a strong HIDE writes with (tests write with the least).
    void setStrongLimits(StrongLimits limits) { strongLimits_ = limits; }

signals:
    // After the language switch has set this window's captions: the other windows set theirs.
    void languageChanged(lw::Language language);
    // At every Caps Lock refresh (a Caps Lock change and every activation): the key window
    // sets its two password captions.
    void capsLockShown(bool on);
    // "Keys.dat" changed on the disk, whoever changed it; the recipient list already follows.
    void keyArchiveChanged();

protected:
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Handlers, each run through runHandler.
    void openPicture();
    void updatePasswordCounter();
    void updateTextCounter();
    void refreshCapsLock();
    void toggleMaskedPassword();
    void toggleStrong();
    void updateStrength();
    void chooseSymmetric();
    void chooseAsymmetric();
    void clearAll();
    void erasePicture();
    void updateEraseAction();
    void openHelp();
    void openWebsite();
    void showAbout();
    void hidePicture();
    void showMessage();
    void completeOperation();
    void switchToFrench();
    void switchToEnglish();

    template <class Body> void runHandler(Body&& body);
    void connectControls();
    void applyLanguage(Language language);
    void showRecipientHint(Language language);
    void describeCounters();
    void setLanguage(Language language);
    void applyMasked(bool masked);
    void checkMode(CipherMode mode);
    CipherMode mode() const;
    bool confirmHide(const HideRequest& request, QString& refusal);
    bool refuseSpecialFile(const QString& path);

    void showError(const QString& text);
    void showInformation(const QString& text);
    bool confirm(const QString& text);
    void showFailure(const std::string& reason);
    void setStatus(const QString& text);
    void setMessageText(const QString& text);
    void showPlaceholder();
    void clearPreview();
    void setLocked(bool locked);
    void runSlowStep(const std::function<void()>& step);
    bool strongChosen() const;
    bool pictureChosen() const;
    void trimTextToLimit();
    QString destinationFor(const QString& typed) const;

    std::unique_ptr<Ui::MainWindow> ui_;
    DesktopServices& services_;
    std::unique_ptr<MainSettings> settings_;
    std::filesystem::path keyFolder_;
    PasswordMaskStyle* maskStyle_ = nullptr;
    QTimer* completionTimer_ = nullptr;
    TKeyState* lockKeys_ = nullptr;
    KeyCommands keyCommands_;
    std::function<void()> aboutBox_;
    QString helpFolder_;
    StrongLimits strongLimits_ = kStrongWriteLimits;

    std::vector<KeyRecord> recipients_; // the records the recipient list shows, in its order
    WatchedFile* archiveWatch_ = nullptr; // "Keys.dat"
    QByteArray archiveStamp_; // the key archive as the recipient list was filled from it
    QString picturePath_;
    QString destinationPath_;
    QString writtenPath_; // the file the last HIDE wrote
    uint64_t otherLinks_ = 0; // its other hard links, which still show the old picture
    int64_t fileSize_ = 0;
    bool hidden_ = false;
    Language language_ = Language::English;

    bool previewTooLarge_ = false;
    bool settingText_ = false;
    bool activated_ = false;
    bool activationDue_ = false;
    int handlerDepth_ = 0;
};

} // namespace lw::gui
