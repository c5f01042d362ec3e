#pragma once

#include <QLabel>

namespace lw::gui {

// The status bar's progress panel. Assistive software sees it as a status bar, whose name is
// the text it shows; each new text reaches it as a change of that name (QLabel sends it), so
// a screen reader can speak "Coding..." while the user's focus stays where it is, and find
// the status bar's text again on request.
class StatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent = nullptr);
};

} // namespace lw::gui
