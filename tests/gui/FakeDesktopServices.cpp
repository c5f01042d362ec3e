/*
 * Stands in for the desktop services in the GUI tests: each call is recorded and answered from
 * queues and fields the test fills. Message boxes go into a list that Texts() returns, and an
 * optional whileShown hook sees each one as it is recorded. Confirm and the file dialogs answer
 * from the front of their queues, giving "no" or no file once a queue is empty. Settings live in
 * one map, and every write is also logged. The nested FakeLockKeys reads and writes lock states in
 * the owning fake and counts Caps Lock key-downs.
 */
#include "FakeDesktopServices.h"

#include <QKeyEvent>

namespace lw::gui::test {

QStringList FakeDesktopServices::Texts() const
{
    QStringList texts;
    for (const Box& b : boxes)
        texts << b.text;
    return texts;
}

void FakeDesktopServices::Record(BoxKind kind, const QString& text)
{
    boxes.push_back({ kind, text });
    // The hook runs after the box is added, so it can look at boxes.back() and the whole list.
    if (whileShown)
        whileShown(boxes.back());
}

bool FakeDesktopServices::Confirm(QWidget*, const QString& text)
{
    Record(BoxKind::Confirm, text);
    // With no answer queued, the confirmation counts as refused.
    if (confirmAnswers.empty())
        return false;
    const bool yes = confirmAnswers.front();
    confirmAnswers.pop_front();
    return yes;
}

std::optional<QString> FakeDesktopServices::OpenFileName(QWidget*, const QString& filter)
{
    openFilters.push_back(filter);
    if (openAnswers.empty())
        return std::nullopt;
    auto answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
}

std::optional<QString> FakeDesktopServices::SaveFileName(
    QWidget*, const QString& filter, const QString& defaultSuffix, const QString& proposed)
{
    saveRequests.push_back({ filter, defaultSuffix, proposed });
    if (saveAnswers.empty())
        return std::nullopt;
    auto answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

bool FakeDesktopServices::OpenDocument(const QString& pathOrAddress)
{
    // When documentsOpen is false, the opening fails and the path or address is not recorded.
    if (!documentsOpen)
        return false;
    openedDocuments.push_back(pathOrAddress);
    return true;
}

std::optional<int> FakeDesktopServices::ReadInteger(const QString& name)
{
    const auto it = settings.find(name);
    if (it == settings.end())
        return std::nullopt;
    bool ok = false;
    const int value = it->second.toInt(&ok);
    // A value that does not convert to an integer reads as missing, just like an absent name.
    return ok ? std::optional<int>(value) : std::nullopt;
}

void FakeDesktopServices::WriteInteger(const QString& name, int value)
{
    settings[name] = value;
    settingWrites.emplace_back(name, value);
}

std::optional<QString> FakeDesktopServices::ReadString(const QString& name)
{
    const auto it = settings.find(name);
    return it == settings.end() ? std::nullopt : std::optional<QString>(it->second.toString());
}

void FakeDesktopServices::WriteString(const QString& name, const QString& value)
{
    settings[name] = value;
    settingWrites.emplace_back(name, value);
}

std::optional<bool> FakeDesktopServices::FakeLockKeys::Read(LockKey key)
{
    switch (key) {
    case LockKey::CapsLock:
        return owner_.capsLock;
    case LockKey::NumLock:
        return owner_.numLock;
    case LockKey::ScrollLock:
        return owner_.scrollLock;
    case LockKey::Insert:
        // Insert falls through to the read after the switch.
        break;
    }
    return owner_.insert;
}

bool FakeDesktopServices::FakeLockKeys::Write(LockKey key, bool on)
{
    switch (key) {
    case LockKey::CapsLock:
        owner_.capsLock = on;
        return true;
    case LockKey::NumLock:
        owner_.numLock = on;
        return true;
    case LockKey::ScrollLock:
        // A Scroll Lock write is refused and leaves the state unchanged unless scrollLockSettable
        // is set; every other key is always written.
        if (!owner_.scrollLockSettable)
            return false;
        owner_.scrollLock = on;
        return true;
    case LockKey::Insert:
        break;
    }
    owner_.insert = on;
    return true;
}

void FakeDesktopServices::FakeLockKeys::Observe(const QKeyEvent& event)
{
    // Only key-downs of Caps Lock are counted, so a press and its release make one.
    if (event.type() == QEvent::KeyPress && event.key() == Qt::Key_CapsLock)
        ++owner_.capsLockPresses;
}

} // namespace lw::gui::test
