/*
 * Reads and writes the main window's stored choices as integers through the desktop services, each
 * under its own setting name. The masked-password choice, the cipher mode and the language are
 * read as a group that counts only when all three are present. Strong encryption is read and
 * written on its own.
 */
#include "gui/app/MainSettings.h"

#include "gui/desktop/DesktopServices.h"

namespace lw::gui {
namespace {

const QString kPasswordSetting = QStringLiteral("Password");
const QString kCipherSetting = QStringLiteral("Type of Cipher");
const QString kTongueSetting = QStringLiteral("Tongue");
const QString kStrongSetting = QStringLiteral("Strong Encryption");

} // namespace

MainSettings::MainSettings(DesktopServices& services)
    : services_(services)
{
}

// Reading stops at the first missing setting: the later fields keep their defaults and complete
// stays false, so a partly stored set reads as incomplete.
MainSettings::Stored MainSettings::read() const
{
    // Any number other than the one that means the other choice reads as the default.
    Stored stored;
    const auto masked = services_.ReadInteger(kPasswordSetting);
    if (!masked)
        return stored;
    // Only 1 means masked; 0 or any other number reads as not masked.
    stored.masked = *masked == 1;
    const auto cipher = services_.ReadInteger(kCipherSetting);
    if (!cipher)
        return stored;
    // Only 2 means symmetric and only 2 means French below; every other number gives the default.
    stored.mode = *cipher == 2 ? CipherMode::Symmetric : CipherMode::Asymmetric;
    const auto tongue = services_.ReadInteger(kTongueSetting);
    if (!tongue)
        return stored;
    stored.language = *tongue == 2 ? Language::French : Language::English;
    stored.complete = true;
    return stored;
}

// Writes exactly the three settings that read needs for complete to be true; strong encryption is
// left as it is.
void MainSettings::writeDefaults()
{
    writeMasked(false);
    writeMode(CipherMode::Asymmetric);
    writeLanguage(Language::English);
}

void MainSettings::writeMasked(bool masked)
{
    services_.WriteInteger(kPasswordSetting, masked ? 1 : 0);
}

void MainSettings::writeMode(CipherMode mode)
{
    services_.WriteInteger(kCipherSetting, mode == CipherMode::Symmetric ? 2 : 1);
}

void MainSettings::writeLanguage(Language language)
{
    services_.WriteInteger(kTongueSetting, language == Language::French ? 2 : 1);
}

bool MainSettings::readStrong() const
{
    // A missing setting does not equal 1, so strong encryption reads as off until it has been
    // written as on.
    return services_.ReadInteger(kStrongSetting) == 1;
}

void MainSettings::writeStrong(bool on)
{
    services_.WriteInteger(kStrongSetting, on ? 1 : 0);
}

} // namespace lw::gui
