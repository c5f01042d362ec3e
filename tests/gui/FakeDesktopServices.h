#pragma once

#include "gui/desktop/DesktopServices.h"

#include <QString>
#include <QVariant>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace lw::gui::test {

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
    bool capsLock = false;
    int capsLockPresses = 0;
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
    bool CapsLockOn() override { return capsLock; }
    void CapsLockPressed() override { ++capsLockPresses; }
    void WriteAssociation() override { ++associationWrites; }

private:
    void Record(BoxKind kind, const QString& text);
};

} // namespace lw::gui::test
