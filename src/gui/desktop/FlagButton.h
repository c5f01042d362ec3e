#pragma once

#include <QToolButton>

namespace lw::gui {

// One of the two small flag buttons that switch the language. Checked while its language is
// on, so assistive software can tell which one is; a click never changes that mark by
// itself (the window sets it with the language). The flag fills the whole button, so the
// focus mark is drawn over its edge; Enter presses it as Space does.
class FlagButton : public QToolButton {
    Q_OBJECT
public:
    explicit FlagButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void nextCheckState() override;
};

} // namespace lw::gui
