#pragma once

#include <QProxyStyle>

namespace lw::gui {

// Masks a password box with "¤" (U+00A4) instead of the style's own bullet.
class PasswordMaskStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr char32_t kMask = 0xA4;

    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

}  // namespace lw::gui
