#pragma once

#include <QString>
#include <filesystem>

namespace lw::gui::test {

// Starts the desktop program (LW_PROGRAM) as the desktop does for an opened ".pkey" file,
// with its settings, data and key folder below root (the stored language "Tongue" is set
// when given), and waits for the line it tells the outcome with on standard error. The
// program then waits for the OK of its box, which no one gives here: it is ended. The line,
// or an empty text when none came.
QString ImportInSecondProgram(
    const QString& pkey, const std::filesystem::path& root, const std::filesystem::path& keyFolder, int tongue = 0);

} // namespace lw::gui::test
