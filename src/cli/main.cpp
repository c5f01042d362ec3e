// lanternwick-cli: the terminal program. Wires the real streams, terminal, environment and
// locale to the command code, which tests run in-process with their own.
#include "cli/CliIo.h"
#include "cli/Support.h"
#include "cli/TtyTerminal.h"

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

namespace {

// The user's locale as an object, so formatting follows it without changing the process's
// global locale (which the core must not depend on).
class UserLocale {
public:
    UserLocale()
    {
        // An empty name takes the locale from the environment's LC_ALL, LC_* and LANG settings;
        // when that names a locale that cannot be loaded, the "C" locale is used instead.
        locale_ = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
        if (!locale_)
            locale_ = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    }
    ~UserLocale()
    {
        // locale_ stays null only if even "C" could not be made, and then there is nothing to
        // free.
        if (locale_)
            ::freelocale(locale_);
    }
    // A copy would free the same locale_t a second time.
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

    std::string Strftime(const char* format, const std::tm& when) const
    {
        char text[256];
        // strftime_l returns 0 when the text would not fit in 256 bytes, so the result is then an
        // empty string.
        const size_t n = ::strftime_l(text, sizeof text, format, &when, locale_);
        return std::string(text, n);
    }
    // Separator is the locale's thousands separator; Grouping is the string of digit group sizes
    // that is handed to GroupDigits.
    std::string Separator() const { return ::nl_langinfo_l(THOUSEP, locale_); }
    std::string Grouping() const { return ::nl_langinfo_l(GROUPING, locale_); }

private:
    locale_t locale_ = static_cast<locale_t>(0);
};

} // namespace

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const UserLocale locale;
    lw::cli::TtyTerminal terminal;

    std::error_code ec;
    // On failure ec is set, and programFolder below stays an empty path.
    const std::filesystem::path programFile = std::filesystem::read_symlink("/proc/self/exe", ec);

    const std::string separator = locale.Separator();
    const std::string grouping = locale.Grouping();
    // The lambdas hold locale, separator and grouping by reference; all of them live in main until
    // Run returns.
    lw::cli::Io io {
        .in = std::cin,
        .out = std::cout,
        .err = std::cerr,
        .terminal = terminal,
        .environment = [](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            return value ? std::optional<std::string>(value) : std::nullopt;
        },
        .programFolder = ec ? std::filesystem::path() : programFile.parent_path(),
        .localDateTime =
            [&locale] {
                const std::time_t now = std::time(nullptr);
                std::tm local {};
                ::localtime_r(&now, &local);
                return std::pair { locale.Strftime("%x", local), locale.Strftime("%X", local) };
            },
        .formatSize = [&](int64_t size) { return lw::cli::GroupDigits(size, separator, grouping); },
        .inputIsTerminal = ::isatty(STDIN_FILENO) != 0,
        .outputIsTerminal = ::isatty(STDOUT_FILENO) != 0,
    };

    // Drops argv[0], the program name; when argc is 0 the range is empty.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int code = lw::cli::Run(args, io);
    std::cout.flush();
    return code;
}
