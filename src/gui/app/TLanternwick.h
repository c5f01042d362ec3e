#pragma once

#include <QMainWindow>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/keys/KeyStore.h"

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;

namespace lw::gui {

class DesktopServices;
class PasswordMaskStyle;
class TKeyState;
class TVrHyperLink;

// The main window: the hiding workflow. Controls keep the names of the window's resource
// and handlers the names of their events, so the code reads beside the system's description.
class TLanternwick : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 465;
    static constexpr int kClientHeight = 416;

    TLanternwick(DesktopServices& services, std::filesystem::path keyFolder, QWidget* parent = nullptr);
    ~TLanternwick() override;

    // Controls.
    QMenu* Options1 = nullptr;
    QAction* MaskedPassword1 = nullptr;
    QAction* ErasePicture1 = nullptr;
    QAction* ClearAll1 = nullptr;
    QMenu* Tools1 = nullptr;
    QAction* CreateKey1 = nullptr;
    QAction* ExportKey1 = nullptr;
    QAction* Keys1 = nullptr;
    QMenu* N1 = nullptr;
    QAction* Help1 = nullptr;
    QAction* About1 = nullptr;
    QAction* Website1 = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    QRadioButton* RadioButton1 = nullptr;  // symmetric
    QRadioButton* RadioButton2 = nullptr;  // asymmetric
    QGroupBox* GroupBox5 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button1 = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Image1 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // HIDE
    QPushButton* BitBtn2 = nullptr;  // SHOW
    TVrHyperLink* VrHyperLink1 = nullptr;
    QFrame* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QToolButton* BitBtn3 = nullptr;  // French
    QToolButton* BitBtn4 = nullptr;  // English
    QTimer* Timer1 = nullptr;
    TKeyState* KeyState1 = nullptr;

    // Event handlers.
    void FormActivate();
    void Button1Click();
    void Edit1Change();
    void Memo1Change();
    void KeyState1CapsLock();
    void MaskedPassword1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void ClearAll1Click();
    void ErasePicture1Click();
    void Edit2Change();
    void Help1Click();
    void VrHyperLink1Click();
    void About1Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void Timer1Timer();
    void BitBtn3Click();
    void BitBtn4Click();

    // Opens a picture as the Open dialog does once a file is chosen (also for a dropped file).
    void OpenPicture(const QString& path);
    // Restores the window when minimised and brings it to the front (a second start).
    void BringToFront();

    // Window state.
    QString PicturePath() const { return picturePath_; }
    QString DestinationPath() const { return destinationPath_; }
    int64_t FileSize() const { return fileSize_; }
    int HiddenFlag() const { return hidden_; }
    int LanguageState() const { return language_; }
    QString StatusText() const;
    const std::filesystem::path& KeyFolder() const { return keyFolder_; }

    // Asks for the own key pair's password in asymmetric SHOW; set by the key window. Unset,
    // asymmetric SHOW goes no further than the prompt.
    std::function<std::optional<std::string>()> KeyPairPrompt;
    // Shows the About box; set by the About box.
    std::function<void()> ShowAbout;

protected:
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void ApplyLanguage(int language);
    template <class Body>
    void Handler(Body&& body);
    void AfterModal() { activationDue_ = true; }
    void ShowError(const QString& text);
    void ShowInformation(const QString& text);
    void ShowFailure(const std::string& reason);
    void SetStatus(const QString& text);
    void SetMemoText(const QString& text);
    void SetMasked(bool masked);
    void ShowPlaceholder();
    void ClearPreview();
    void SetLocked(bool locked);
    bool PictureChosen() const;
    bool IsPlaceholder(const QString& text) const;
    void TrimMemoToLimit();
    void WriteDefaultSettings();

    DesktopServices& services_;
    std::filesystem::path keyFolder_;
    PasswordMaskStyle* maskStyle_ = nullptr;
    std::vector<KeyRecord> recipients_;  // the records the recipient list shows, in its order

    QString picturePath_;
    QString destinationPath_;
    int64_t fileSize_ = 0;
    int hidden_ = 0;
    int language_ = 1;

    bool settingMemo_ = false;
    bool activated_ = false;
    bool activationDue_ = false;
    int handlerDepth_ = 0;
};

}  // namespace lw::gui
