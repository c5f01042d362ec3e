#include "gui/desktop/QtDesktopServices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>

#include "gui/desktop/InstallPaths.h"
#include "gui/desktop/PkeyAssociation.h"
#include "gui/desktop/X11LockKeys.h"

namespace lw::gui {

QtDesktopServices::QtDesktopServices()
    : settings_(std::make_unique<QSettings>(QString::fromLatin1(kSettingsName), QString::fromLatin1(kSettingsName))),
      lockKeys_(std::make_unique<X11LockKeys>())
{
}

QtDesktopServices::~QtDesktopServices() = default;

QMessageBox::StandardButton ShowPlainMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // Names, e-mail addresses and file names from other people's files go into these texts:
    // markup in them is shown as typed, never obeyed.
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // A box sized for a short text ("Bad password") is narrower than its title bar needs: the
    // window manager would cut the title. A spacer across the box keeps room for it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(QtDesktopServices::TitleRoom(title, box.font()), 0, QSizePolicy::Minimum,
                          QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

int QtDesktopServices::TitleRoom(const QString& title, const QFont& font)
{
    // Title bars use a larger, often bold font, and carry an icon and up to three buttons.
    QFont bold = font;
    bold.setBold(true);
    const int text = QFontMetrics(bold).horizontalAdvance(title);
    return text * 3 / 2 + 4 * QFontMetrics(bold).height() * 2;
}

void QtDesktopServices::ShowError(QWidget* parent, const QString& text)
{
    ShowPlainMessageBox(parent, QMessageBox::Critical, QCoreApplication::applicationName(), text);
}

void QtDesktopServices::ShowInformation(QWidget* parent, const QString& text)
{
    ShowPlainMessageBox(parent, QMessageBox::Information, QCoreApplication::applicationName(), text);
}

bool QtDesktopServices::Confirm(QWidget* parent, const QString& text)
{
    // No is the safe answer of every delete or replace question: Enter gives it.
    return ShowPlainMessageBox(parent, QMessageBox::Question, QCoreApplication::applicationName(), text,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

QString QtDesktopServices::QtFilter(const QString& filter)
{
    QStringList parts = filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + parts[i + 1].split(u';').join(u' ') + u')';
    return out.join(QStringLiteral(";;"));
}

std::optional<QString> QtDesktopServices::OpenFileName(QWidget* parent, const QString& filter)
{
    const QString name = QFileDialog::getOpenFileName(parent, QString(), QString(), QtFilter(filter));
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtDesktopServices::SaveFileName(QWidget* parent, const QString& filter,
                                                       const QString& defaultSuffix, const QString& proposed)
{
    QFileDialog dialog(parent, QString(), QString(), QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

bool QtDesktopServices::OpenDocument(const QString& pathOrAddress)
{
    const QUrl url = pathOrAddress.contains(QStringLiteral("://")) ? QUrl(pathOrAddress)
                                                                 : QUrl::fromLocalFile(pathOrAddress);
    return QDesktopServices::openUrl(url);
}

std::optional<int> QtDesktopServices::ReadInteger(const QString& name)
{
    const QVariant value = settings_->value(name);
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!value.isValid() || !ok)
        return std::nullopt;
    return number;
}

void QtDesktopServices::WriteInteger(const QString& name, int value)
{
    settings_->setValue(name, value);
    settings_->sync();
}

std::optional<QString> QtDesktopServices::ReadString(const QString& name)
{
    const QVariant value = settings_->value(name);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void QtDesktopServices::WriteString(const QString& name, const QString& value)
{
    settings_->setValue(name, value);
    settings_->sync();
}

LockKeyPlatform& QtDesktopServices::LockKeys() { return *lockKeys_; }

void QtDesktopServices::WriteAssociation()
{
    if (RunsInstalled(ProgramFolder()))
        return;  // the package installed the desktop entry and the MIME type
    WritePkeyAssociation(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                         QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
}

}  // namespace lw::gui
