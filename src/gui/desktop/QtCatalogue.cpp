/*
 * Switches Qt's own texts and its default locale between English and French, and keeps all of that
 * state on the QCoreApplication instance. The French translator is a direct child of the
 * application, marked by its object name and found again by that name. The locale in force before
 * the switch is kept as a dynamic property, which UseLocale puts back for English and
 * PlatformLocale reads. When no application exists, nothing is kept.
 */
#include "gui/desktop/QtCatalogue.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace lw::gui {
namespace {

// The installed catalogue is a child of the application, found again by its name, so no
// state outlives the application.
const QString kCatalogueName = QStringLiteral("lanternwick-qt-catalogue");

QTranslator* Installed()
{
    auto* app = QCoreApplication::instance();
    // Only a direct child carrying the catalogue's name is found, and that is the translator
    // UseQtTexts parents to the application. Without an application the result is null.
    return app ? app->findChild<QTranslator*>(kCatalogueName, Qt::FindDirectChildrenOnly) : nullptr;
}

// The platform's default locale while ours is set, kept on the application like the
// catalogue.
const char* const kPlatformLocale = "lanternwick-platform-locale";

} // namespace

void UseLocale(Language language)
{
    auto* app = QCoreApplication::instance();
    const QVariant kept = app ? app->property(kPlatformLocale) : QVariant();
    if (language == Language::English) {
        if (kept.isValid()) {
            QLocale::setDefault(kept.value<QLocale>());
            app->setProperty(kPlatformLocale, QVariant());
        }
        return;
    }
    // On a second French call the kept locale is used instead of QLocale(), because QLocale() now
    // returns the French default set earlier and would overwrite the platform's own.
    const QLocale platform = kept.isValid() ? kept.value<QLocale>() : QLocale();
    if (app && !kept.isValid())
        app->setProperty(kPlatformLocale, QVariant::fromValue(platform));
    // A French platform locale such as Canadian French is kept whole, so its regional formats
    // stay; any other language gets France's French.
    QLocale::setDefault(
        platform.language() == QLocale::French ? platform : QLocale(QLocale::French, QLocale::France));
}

QLocale PlatformLocale()
{
    const auto* app = QCoreApplication::instance();
    const QVariant kept = app ? app->property(kPlatformLocale) : QVariant();
    return kept.isValid() ? kept.value<QLocale>() : QLocale();
}

bool UseQtTexts(Language language)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (language == Language::English) {
        if (QTranslator* old = Installed()) {
            // The translator is uninstalled and then deleted, so a later French call loads a fresh
            // one.
            QCoreApplication::removeTranslator(old);
            delete old;
        }
        return true;
    }
    // Already installed: a second French call does not stack another translator.
    if (Installed())
        return true;
    auto translator = std::make_unique<QTranslator>();
    // If loading fails, the unique_ptr deletes the translator and nothing is installed.
    if (!translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    translator->setObjectName(kCatalogueName);
    // The application owns the translator from here on, and release() stops the unique_ptr from
    // deleting it a second time.
    translator->setParent(app);
    QCoreApplication::installTranslator(translator.get());
    translator.release();
    return true;
}

} // namespace lw::gui
