#pragma once

#include <QString>
#include <memory>

#include "FakeDesktopServices.h"
#include "gui/app/TLanternwick.h"
#include "support/TestSupport.h"

namespace lw::gui::test {

// A main window over the scripted desktop services, with its key folder and pictures in a
// temporary folder. The settings start as a returning user in symmetric mode and English.
struct WindowHarness {
    explicit WindowHarness(bool symmetric = true);

    lw::test::TempDir dir;
    FakeDesktopServices services;
    std::unique_ptr<TLanternwick> window;

    // A writable copy of a fixture picture.
    QString Picture(const char* fixture, const char* as = nullptr) const;
    // Chooses a picture in the Open dialog.
    void Open(const QString& path);
};

// The engine answers "not available yet" until its bodies land.
bool EngineAvailable();

}  // namespace lw::gui::test

#define LW_REQUIRE_ENGINE()                                  \
    do {                                                     \
        if (!lw::gui::test::EngineAvailable())               \
            QSKIP("engine not available");                   \
    } while (0)
