#pragma once

#include "core/base/Messages.h"
#include "gui/desktop/DesktopServices.h"
#include "gui/desktop/LockKeyPlatform.h"

#include <QString>
#include <QVariant>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace lw::gui::test {

// A text of the message table as the windows show it.
inline QString Message(Msg id, Language language = Language::English)
{
    return QString::fromUtf8(Text(id, language));
}

// Desktop services scripted by a test: records every message box and document opened,
// answers the dialogs from queues, keeps the settings in memory.
class FakeDesktopServices : public DesktopServices {
public:
    enum class BoxKind { Error, Information, Confirm };
    struct Box {
        BoxKind kind;
        QString text;
    };

    std::vector<Box> boxes;
    std::deque<bool> confirmAnswers; // empty: No
    std::deque<std::optional<QString>> openAnswers; // empty: cancelled
    std::vector<QString> openFilters;
    struct SaveRequest {
        QString filter;
        QString defaultSuffix;
        QString proposed;
    };
    std::deque<std::optional<QString>> saveAnswers; // empty: cancelled
    std::vector<SaveRequest> saveRequests;
    std::vector<QString> openedDocuments;
    bool documentsOpen = true; // false: the desktop has nothing to open them with
    std::map<QString, QVariant> settings;
    std::vector<std::pair<QString, QVariant>> settingWrites;
    // The toggle keys as the fake keyboard holds them; Write changes them when settable.
    bool capsLock = false;
    std::optional<bool> numLock = false;
    std::optional<bool> scrollLock;
    bool insert = false;
    bool scrollLockSettable = false;
    int capsLockPresses = 0;
    // Set: the toggle keys of a real keyboard instead (the X11 tests).
    LockKeyPlatform* realLockKeys = nullptr;
    int associationWrites = 0;
    // Runs while a message box is "shown", to look at the window behind it.
    std::function<void(const Box&)> whileShown;

    QStringList Texts() const;
    QString LastText() const { return boxes.empty() ? QString() : boxes.back().text; }
    void Forget()
    {
        boxes.clear();
        settingWrites.clear();
        associationWrites = 0;
    }

    void ShowError(QWidget*, const QString& text) override { Record(BoxKind::Error, text); }
    void ShowInformation(QWidget*, const QString& text) override { Record(BoxKind::Information, text); }
    bool Confirm(QWidget*, const QString& text) override;
    std::optional<QString> OpenFileName(QWidget*, const QString& filter) override;
    std::optional<QString> SaveFileName(
        QWidget*, const QString& filter, const QString& defaultSuffix, const QString& proposed) override;
    bool OpenDocument(const QString& pathOrAddress) override;
    std::optional<int> ReadInteger(const QString& name) override;
    void WriteInteger(const QString& name, int value) override;
    std::optional<QString> ReadString(const QString& name) override;
    void WriteString(const QString& name, const QString& value) override;
    LockKeyPlatform& LockKeys() override { return realLockKeys ? *realLockKeys : lockKeys_; }
    void WriteAssociation() override { ++associationWrites; }

private:
    class FakeLockKeys : public LockKeyPlatform {
    public:
        explicit FakeLockKeys(FakeDesktopServices& owner) : owner_(owner) {}
        std::optional<bool> Read(LockKey key) override;
        bool Write(LockKey key, bool on) override;
        void Observe(const QKeyEvent& event) override;

    private:
        FakeDesktopServices& owner_;
    };

    void Record(BoxKind kind, const QString& text);

    FakeLockKeys lockKeys_ {*this};
};

} // namespace lw::gui::test
