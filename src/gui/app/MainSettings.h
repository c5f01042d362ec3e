#pragma once

#include "core/app/Engine.h"
#include "core/base/Messages.h"

#include <optional>

namespace lw::gui {

class DesktopServices;

// The main window's three settings and the numbers they are stored as ("Password" 1 masked,
// 0 plain; "Type of Cipher" 1 asymmetric, 2 symmetric; "Tongue" 1 English, 2 French). No
// other place knows these numbers.
class MainSettings {
public:
    explicit MainSettings(DesktopServices& services);

    // What the store holds, read in the order "Password", "Type of Cipher", "Tongue". The
    // reading stops at the first value that is missing or not a number: that value and the
    // ones after it are nothing, and complete is false.
    struct Stored {
        std::optional<bool> masked;
        std::optional<CipherMode> mode;
        std::optional<Language> language;
        bool complete = false;
    };
    Stored read() const;

    // Masking off, asymmetric mode, English.
    void writeDefaults();
    void writeMasked(bool masked);
    void writeMode(CipherMode mode);
    void writeLanguage(Language language);

    // Ours, beside the three above: "Strong Encryption", 1 on; anything else or nothing is off.
    bool readStrong() const;
    void writeStrong(bool on);

private:
    DesktopServices& services_;
};

} // namespace lw::gui
