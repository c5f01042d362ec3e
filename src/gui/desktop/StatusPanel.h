#pragma once

#include <QLabel>

namespace lw::gui {

// The status bar's progress panel. Assistive software sees it as a status bar, whose name is
// the text it shows, and is told each time the text changes, so a screen reader can speak
// "Coding..." and the like while the user's focus stays where it is.
class StatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent = nullptr);

    void SetStatus(const QString& text);
};

} // namespace lw::gui
