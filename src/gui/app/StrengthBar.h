#pragma once

#include "core/base/Messages.h"
#include "core/base/PasswordStrength.h"

#include <QWidget>
#include <optional>

namespace lw::gui {

// The thin coloured bar under a password field: red, orange, yellow or green as the password
// is weak, fair, good or strong, filling a quarter of its width per step; the word and the
// time to guess it in its tooltip and accessible description. Empty while there is no
// password.
class StrengthBar : public QWidget {
    Q_OBJECT
public:
    explicit StrengthBar(QWidget* parent = nullptr);

    // The estimate shown (nothing: no password), in the language given.
    void setEstimate(const std::optional<StrengthEstimate>& estimate, Language language);
    std::optional<Strength> strength() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<StrengthEstimate> estimate_;
};

} // namespace lw::gui
