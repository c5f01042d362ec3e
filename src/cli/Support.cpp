#include "cli/Support.h"

#include "cli/CliError.h"
#include "core/base/AtomicFile.h"
#include "core/base/CodePage.h"
#include "core/base/Errors.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <istream>
#include <ostream>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace lw::cli {

std::string OneLine(std::string_view text)
{
    std::string line;
    for (char c : text) {
        if (c == '\n')
            line += ". ";
        else if (c != '\r')
            line += c;
    }
    return line;
}

void Say(Io& io, std::string_view text, std::string_view file)
{
    if (!file.empty())
        io.err << file << ": ";
    io.err << OneLine(text) << '\n' << std::flush;
}

std::string ReadInputFile(Io& io, const std::string& path)
{
    if (path == "-") {
        std::ostringstream bytes;
        bytes << io.in.rdbuf();
        if (io.in.bad())
            throw CliError(kExitFailed, "standard input: cannot be read");
        return bytes.str();
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw CliError(kExitFailed, path + ": " + std::strerror(errno));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            throw CliError(kExitFailed, path + ": " + std::strerror(error));
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return bytes;
}

void WriteOutputFile(Io& io, const std::string& path, std::string_view bytes)
{
    if (path == "-") {
        io.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        io.out.flush();
        if (!io.out)
            throw CliError(kExitFailed, "standard output: cannot be written");
        return;
    }
    try {
        ReplaceFileContents(path, bytes);
    } catch (const std::exception& e) {
        throw CliError(kExitFailed, e.what());
    }
}

std::string GroupDigits(int64_t value, std::string_view separator, std::string_view grouping)
{
    const std::string digits = std::to_string(value < 0 ? -value : value);
    const std::string sign = value < 0 ? "-" : "";
    auto noMoreGroups = [](char size) { return size <= 0 || size == CHAR_MAX; };
    if (separator.empty() || grouping.empty() || noMoreGroups(grouping[0]))
        return sign + digits;
    // Each byte of grouping is the size of the next group from the right; the last one
    // repeats, and CHAR_MAX stops grouping.
    std::string grouped;
    size_t groupIndex = 0;
    size_t groupSize = static_cast<size_t>(grouping[0]);
    size_t inGroup = 0;
    for (size_t i = digits.size(); i-- > 0;) {
        if (inGroup == groupSize) {
            grouped.insert(0, separator);
            inGroup = 0;
            if (groupIndex + 1 < grouping.size()) {
                const char next = grouping[groupIndex + 1];
                if (next == CHAR_MAX || next < 0) {
                    groupSize = SIZE_MAX;
                } else if (next > 0) {
                    groupSize = static_cast<size_t>(next);
                    ++groupIndex;
                }
            }
        }
        grouped.insert(grouped.begin(), digits[i]);
        ++inGroup;
    }
    return sign + grouped;
}

std::filesystem::path KeyFolder(const Io& io, const std::string& home)
{
    if (!home.empty())
        return home;
    // The per-user data folder of the XDG rules, as the desktop program finds it.
    std::filesystem::path dataHome;
    const auto xdg = io.environment("XDG_DATA_HOME");
    if (xdg && std::filesystem::path(*xdg).is_absolute()) {
        dataHome = *xdg;
    } else {
        std::optional<std::string> homeFolder = io.environment("HOME");
        if (!homeFolder || homeFolder->empty()) {
            if (const passwd* user = ::getpwuid(::getuid()))
                homeFolder = user->pw_dir;
        }
        dataHome = std::filesystem::path(homeFolder.value_or(".")) / ".local" / "share";
    }
    return ResolveKeyFolder(io.environment("LANTERNWICK_HOME"), io.programFolder, dataHome / "Lanternwick");
}

void EnsureFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw CliError(kExitFailed, folder.string() + ": " + ec.message());
}

namespace {

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

size_t FindRecipient(const std::vector<KeyRecord>& records, const std::string& chosen)
{
    const bool isNumber
        = !chosen.empty() && chosen.size() < 10 && chosen.find_first_not_of("0123456789") == std::string::npos;
    if (isNumber) {
        const size_t number = std::stoul(chosen);
        if (number < 1 || number > records.size())
            throw CliError(kExitFailed, "There is no public key number " + chosen + " (see keys list)");
        return number - 1;
    }
    std::vector<size_t> matches;
    for (size_t i = 0; i < records.size(); ++i) {
        if (FromCodePage(records[i].name) == chosen || SameIgnoringAsciiCase(FromCodePage(records[i].email), chosen))
            matches.push_back(i);
    }
    if (matches.empty())
        throw CliError(kExitFailed, "No public key has the name or e-mail address \"" + chosen + "\" (see keys list)");
    if (matches.size() > 1)
        throw CliError(kExitFailed,
            "Several public keys have the name or e-mail address \"" + chosen
                + "\": choose one by its number in keys list");
    return matches.front();
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "lanternwick-cli-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw CliError(kExitFailed, std::string("temporary folder: ") + std::strerror(errno));
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace lw::cli
