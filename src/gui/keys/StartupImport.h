#pragma once

#include <QString>
#include <filesystem>

namespace lw::gui {

class DesktopServices;

// The import of a ".pkey" file that the desktop hands to the program (the file association
// starts it with the file's path): the key list is shown, the key added to the archive of the
// key folder, the outcome told in a box in the stored language and on standard error. It
// does not wait for a running copy of the program, which sees the key the next time its key
// list or recipient list is filled. Returns the program's exit code: 0 when the key was
// archived, 1 otherwise.
int RunStartupImport(DesktopServices& services, const std::filesystem::path& keyFolder, const QString& path);

} // namespace lw::gui
