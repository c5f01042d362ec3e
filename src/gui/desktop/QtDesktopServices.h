#pragma once

#include "gui/desktop/DesktopServices.h"

#include <QFont>
#include <QMessageBox>
#include <QSettings>
#include <memory>

namespace lw::gui {

// A modal message box whose text is plain text, never markup; the button pressed.
QMessageBox::StandardButton ShowPlainMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The desktop services of the running program: Qt message boxes and file dialogs, the
// desktop's "open", QSettings "Lanternwick_QUERNSTONE", the X11 keyboard's toggle keys.
class QtDesktopServices : public DesktopServices {
public:
    static constexpr const char* kSettingsName = "Lanternwick_QUERNSTONE";

    QtDesktopServices();
    ~QtDesktopServices() override;

    void ShowError(QWidget* parent, const QString& text) override;
    void ShowInformation(QWidget* parent, const QString& text) override;
    bool Confirm(QWidget* parent, const QString& text) override;
    std::optional<QString> OpenFileName(QWidget* parent, const QString& filter) override;
    std::optional<QString> SaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                                        const QString& proposed) override;
    bool OpenDocument(const QString& pathOrAddress) override;
    std::optional<int> ReadInteger(const QString& name) override;
    void WriteInteger(const QString& name, int value) override;
    std::optional<QString> ReadString(const QString& name) override;
    void WriteString(const QString& name, const QString& value) override;
    LockKeyPlatform& LockKeys() override;
    void WriteAssociation() override;

    // "Description|a;b" as the windows keep it, written the way Qt's dialogs read it.
    static QString QtFilter(const QString& filter);
    // The width a message box keeps for its title bar: the title, in a title bar's larger
    // bold font, beside the window manager's icon and buttons.
    static int TitleRoom(const QString& title, const QFont& font);

private:
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<LockKeyPlatform> lockKeys_;
};

}  // namespace lw::gui
