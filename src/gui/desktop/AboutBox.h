#pragma once

#include "core/base/Messages.h"

#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class AboutBox;
}

namespace lw::gui {

class DesktopServices;

// The small borderless About box: the program's credits scrolling over a background
// picture, a red "X" that closes it, and a click on the credits that opens the website.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(DesktopServices& services, QWidget* parent = nullptr);
    ~AboutBox() override;

    // The close mark's hint in the window's language.
    void ApplyLanguage(Language language);
    // Shows the box modally, its texts in the language of this moment.
    void ShowModal(Language language);

    // Product, maker and year, version and release month, authors and web address, with
    // their markup: nine lines.
    static QStringList OwnCredits();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openWebsite();

    std::unique_ptr<Ui::AboutBox> ui_;
    DesktopServices& services_;
};

} // namespace lw::gui
