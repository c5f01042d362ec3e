/*
 * Replaces only the password-character style hint with kMask; every other hint falls through to
 * the proxied base style.
 */
#include "gui/app/PasswordMaskStyle.h"

namespace lw::gui {

int PasswordMaskStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                 QStyleHintReturn* returnData) const
{
    if (hint == QStyle::SH_LineEdit_PasswordCharacter)
        return int(kMask);
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace lw::gui
