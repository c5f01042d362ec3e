#pragma once

#include "FakeDesktopServices.h"
#include "gui/app/MainWindow.h"
#include "support/TestSupport.h"

#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QComboBox;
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
class TVrHyperLink;
}

namespace lw::gui::test {

// The main window's controls, found by their object names.
struct MainWindowControls {
    explicit MainWindowControls(const MainWindow& window);

    QGroupBox* encryptionGroup;
    QRadioButton* asymmetricButton;
    QRadioButton* symmetricButton;
    QGroupBox* recipientGroup;
    QComboBox* recipientList;
    QGroupBox* passwordGroup;
    QLineEdit* passwordEdit;
    QGroupBox* textGroup;
    QPlainTextEdit* textEdit;
    QLineEdit* pictureEdit;
    QPushButton* openButton;
    QLabel* preview;
    QLineEdit* destinationEdit;
    QPushButton* hideButton;
    QPushButton* showButton;
    TVrHyperLink* websiteLink;
    QToolButton* frenchButton;
    QToolButton* englishButton;
    QMenu* optionsMenu;
    QAction* maskPasswordAction;
    QAction* erasePictureAction;
    QAction* clearAllAction;
    QAction* helpAction;
    QAction* aboutAction;
    QAction* websiteAction;
    QTimer* completionTimer;
};

// A main window over the scripted desktop services, with its key folder and pictures in a
// temporary folder. The settings start as a returning user in symmetric mode and English.
struct WindowHarness {
    explicit WindowHarness(bool symmetric = true);

    lw::test::TempDir dir;
    FakeDesktopServices services;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainWindowControls> ui;

    // A writable copy of a fixture picture.
    QString Picture(const char* fixture, const char* as = nullptr) const;
    // Chooses a picture in the Open dialog.
    void Open(const QString& path);
};

// Makes a key pair in folder (below the harness's folder) and exports its public key; the
// path of the ".pkey" file.
std::string PublicKeyFile(
    const WindowHarness& h, const char* folder, const char* name, const char* email, const char* password);

// The engine answers "not available yet" until its bodies land.
bool EngineAvailable();

// The captions of a Yes/No question's buttons as Qt shows them now (its catalogue follows the
// window's language).
QStringList YesNoButtons();

} // namespace lw::gui::test

#define LW_REQUIRE_ENGINE()                                                                                            \
    do {                                                                                                               \
        if (!lw::gui::test::EngineAvailable())                                                                         \
            QSKIP("engine not available");                                                                             \
    } while (0)
