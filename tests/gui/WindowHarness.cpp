#include "WindowHarness.h"

#include <QPushButton>

#include "core/app/Engine.h"

namespace lw::gui::test {

WindowHarness::WindowHarness(bool symmetric)
{
    services.settings[QStringLiteral("Password")] = 0;
    services.settings[QStringLiteral("Type of Cipher")] = symmetric ? 2 : 1;
    services.settings[QStringLiteral("Tongue")] = 1;
    window = std::make_unique<TLanternwick>(services, dir.Path() / "keys");
    window->FormActivate();
    services.Forget();
}

QString WindowHarness::Picture(const char* fixture, const char* as) const
{
    return QString::fromStdString(lw::test::CopyFixture(dir, fixture, as ? as : fixture));
}

void WindowHarness::Open(const QString& path)
{
    services.openAnswers.push_back(path);
    window->Button1->click();
}

bool EngineAvailable()
{
    static const bool available = lw::Hide(HideRequest {}).reason != "not available yet";
    return available;
}

}  // namespace lw::gui::test
