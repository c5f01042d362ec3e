#include "cli/PasswordSource.h"

#include "cli/CliError.h"
#include "cli/Support.h"
#include "core/base/CodePage.h"
#include "core/base/Wipe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <istream>
#include <ostream>
#include <unistd.h>

namespace lw::cli {
namespace {

// Far more than any usable password (the cipher takes keys of less than 256 bytes), so that a
// file or stream without end is refused instead of filling the memory.
constexpr size_t kMaxPasswordBytes = 4096;
constexpr char kPasswordTooLong[] = "longer than a password can be";

// Reads up to the end into one buffer sized once, so that no growing string leaves a copy of
// the password behind in freed memory. read returns the bytes got, 0 at the end, or -1 with
// errno set.
std::string ReadSecret(const std::function<ssize_t(char*, size_t)>& read, const std::string& name)
{
    std::string bytes(kMaxPasswordBytes + 1, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            WipeString(bytes);
            throw CliError(kExitFailed, name + ": " + std::strerror(error));
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got > kMaxPasswordBytes) {
        WipeString(bytes);
        throw CliError(kExitFailed, name + ": " + kPasswordTooLong);
    }
    bytes.resize(got); // shrinking keeps the buffer, which WipeString wipes whole
    return bytes;
}

std::string ReadDescriptor(int fd, const std::string& name)
{
    return ReadSecret([fd](char* to, size_t room) { return ::read(fd, to, room); }, name);
}

std::string ReadStandardInput(std::istream& in)
{
    return ReadSecret(
        [&in](char* to, size_t room) -> ssize_t {
            if (!in)
                return 0;
            in.read(to, static_cast<std::streamsize>(room));
            if (in.bad()) {
                errno = EIO;
                return -1;
            }
            return static_cast<ssize_t>(in.gcount());
        },
        "standard input");
}

std::string ReadFile(const std::string& path)
{
    const int fd = OpenInputFile(path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };
    return ReadDescriptor(fd, path);
}

// A line typed at the terminal, wiped when the prompt is done with it.
struct Typed {
    std::optional<std::string> line;
    ~Typed()
    {
        if (line)
            WipeString(*line);
    }
};

} // namespace

PasswordSource::PasswordSource(Io& io, std::string file, int descriptor)
    : io_(io)
    , file_(std::move(file))
    , descriptor_(descriptor)
{
}

PasswordSource::~PasswordSource()
{
    if (kept_)
        WipeString(*kept_);
}

std::string PasswordSource::NoPasswordMessage()
{
    return "a password is needed and there is no terminal to ask it: give --password-file FILE "
           "(- for standard input) or --password-fd N";
}

void PasswordSource::Check(std::string& password) const
{
    // One final line break ends the line of a file; it is not part of the password.
    if (password.ends_with("\r\n"))
        password.resize(password.size() - 2);
    else if (password.ends_with('\n'))
        password.pop_back();
    const char* refusal = nullptr;
    if (password.find_first_of("\r\n") != std::string::npos)
        refusal = "the password must be one line of text";
    else if (!IsValidUtf8(password))
        refusal = "the password is not UTF-8 text";
    if (refusal) {
        WipeString(password);
        throw CliError(kExitFailed, refusal);
    }
}

const std::string* PasswordSource::Get(std::string_view prompt, bool confirm)
{
    if (kept_)
        return &*kept_;
    if (!file_.empty() || descriptor_ >= 0) {
        std::string read = !file_.empty() ? (file_ == "-" ? ReadStandardInput(io_.in) : ReadFile(file_))
                                          : ReadDescriptor(descriptor_, "--password-fd " + std::to_string(descriptor_));
        Check(read);
        // Moving takes the buffer itself: no copy is made.
        kept_.emplace(std::move(read));
        return &*kept_;
    }
    if (!io_.terminal.Available())
        throw CliError(kExitUsage, NoPasswordMessage());
    auto ask = [&](std::string_view text, Typed& typed) {
        io_.err << text << std::flush;
        typed.line = io_.terminal.ReadSecret();
        io_.err << '\n' << std::flush; // the Enter key was not echoed
        return typed.line.has_value();
    };
    Typed first;
    if (!ask(prompt, first))
        return nullptr;
    if (confirm) {
        Typed again;
        if (!ask("Type the password again: ", again))
            return nullptr;
        if (*again.line != *first.line)
            throw CliError(kExitFailed, "the two passwords differ; nothing was done");
    }
    Check(*first.line);
    // What a move leaves in a short string's own buffer is wiped with the typed line.
    kept_.emplace(std::move(*first.line));
    return &*kept_;
}

} // namespace lw::cli
