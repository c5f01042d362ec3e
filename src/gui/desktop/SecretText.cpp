#include "gui/desktop/SecretText.h"

#include "core/base/Wipe.h"

#include <QByteArray>

namespace lw::gui {

std::string SecretUtf8(const QString& typed)
{
    QByteArray utf8 = typed.toUtf8();
    std::string bytes(utf8.constData(), static_cast<size_t>(utf8.size()));
    // The array is our own (toUtf8 makes a new one), so data() does not copy it first.
    WipeBytes(utf8.data(), static_cast<size_t>(utf8.size()));
    return bytes;
}

} // namespace lw::gui
