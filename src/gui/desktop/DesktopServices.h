#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace lw::gui {

class LockKeyPlatform;

// Everything a window does that blocks or talks to the desktop. The program uses the Qt
// implementation; tests install a scripted fake, so every window can be driven headless.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // Modal message boxes: error symbol with OK, information symbol with OK, and a Yes/No
    // confirmation (true for Yes).
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
    virtual void ShowInformation(QWidget* parent, const QString& text) = 0;
    virtual bool Confirm(QWidget* parent, const QString& text) = 0;

    // File dialogs. A filter is written "Description|pattern;pattern" as the windows keep
    // it; nothing means the user cancelled.
    virtual std::optional<QString> OpenFileName(QWidget* parent, const QString& filter) = 0;
    virtual std::optional<QString> SaveFileName(QWidget* parent, const QString& filter,
                                                const QString& defaultSuffix, const QString& proposed) = 0;

    // The desktop's "open" for a local document or a web address; false when nothing opened it.
    virtual bool OpenDocument(const QString& pathOrAddress) = 0;

    // The per-user settings store. A missing value, or one that is not an integer, reads as
    // nothing.
    virtual std::optional<int> ReadInteger(const QString& name) = 0;
    virtual void WriteInteger(const QString& name, int value) = 0;
    virtual std::optional<QString> ReadString(const QString& name) = 0;
    virtual void WriteString(const QString& name, const QString& value) = 0;

    // The keyboard's toggle keys (Caps Lock, Num Lock, Scroll Lock, Insert).
    virtual LockKeyPlatform& LockKeys() = 0;

    // Makes ".pkey" files open with this program; never fails the caller.
    virtual void WriteAssociation() = 0;
};

}  // namespace lw::gui
