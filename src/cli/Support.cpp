/*
 * Helpers shared by the command-line program. Core messages are turned into one-line English and
 * written to standard error. Inputs are read whole under a byte bound, and outputs go either to
 * standard output or through the core's file replacement. Checks refuse risky combinations before
 * any work: an output that is also an input, an existing file without --force, a terminal for
 * picture bytes, a FIFO or non-JPEG input. Spool and ScratchFolder hold temporary data. Every
 * failure is thrown as a CliError carrying an exit code and a message that usually leads with the
 * file or stream it concerns.
 */
#include "cli/Support.h"

#include "cli/CliError.h"
#include "core/base/AtomicFile.h"
#include "core/base/CodePage.h"
#include "core/base/Errors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <istream>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lw::cli {

// Each line feed becomes "; " and each carriage return is dropped, so "A.\r\nB." gives "A.; B.".
std::string OneLine(std::string_view text)
{
    std::string line;
    for (char c : text) {
        if (c == '\n')
            line += "; ";
        else if (c != '\r')
            line += c;
    }
    return line;
}

std::string Plain(Msg message)
{
    // The messages listed here get this program's own wording. Any other message falls through to
    // the core's English text.
    switch (message) {
    case Msg::NoPicture:
        return "no picture given";
    case Msg::NoText:
        return "the message is empty";
    case Msg::PasswordTooShort:
        return "the password must have at least 6 characters";
    case Msg::PasswordTooLong:
        return "the password must have at most 80 characters";
    case Msg::NoRecipient:
        return "no recipient chosen";
    case Msg::AlreadyHidden:
        return "the message is already hidden";
    case Msg::NoMessage:
        return "no hidden message";
    case Msg::BadPassword:
        return "wrong password";
    case Msg::HiddenWithPassword:
        return "the message was hidden with a password: leave out --private";
    case Msg::HiddenForKeyPair:
        return "the message was hidden for a key pair: add --private to read it with yours";
    case Msg::BadPasswordOrChanged:
        return "wrong password, or the picture was changed after the message was hidden";
    case Msg::StrongDamaged:
        return "the hidden message is damaged and cannot be read";
    case Msg::MessageTooLong:
        return "the message is too long for a picture";
    case Msg::WeakPassword:
        return "this password cannot be used; choose another one";
    case Msg::InvalidPublicKey:
        return "the recipient's public key is not valid";
    case Msg::PrivateKeyMissing:
        return "your private key is missing or damaged; create a new key pair (keys create)";
    case Msg::NoKeyCreated:
        return "you have no key pair (keys create makes one)";
    case Msg::SourceAbsent:
        return "your public key file is missing or damaged; create a new key pair (keys create)";
    case Msg::PictureReadOnly:
        return "the picture is read-only, so it is not changed in place (give -o FILE, or allow writing to it first)";
    case Msg::PictureTooLarge:
        return "larger than the largest picture this program accepts (2147483647 bytes)";
    case Msg::KeyAlreadyEntered:
        return "this public key is already in the key list";
    case Msg::KeyListUnreadable:
        return "the key list (Keys.dat) is damaged and cannot be read; it is left as it is, and no key can be added "
               "or deleted";
    case Msg::KeyListFull:
        return "the key list is full; this key cannot be added";
    case Msg::NotPublicKeyFile:
        return "not a public key file";
    case Msg::KeyPairExists:
        return "a key pair was created meanwhile; it is kept and this one was not written (give --replace to "
               "replace it)";
    case Msg::KeyArchived:
        return "public key added to the key list";
    case Msg::KeysCreated:
        return "your key pair is created";
    case Msg::KeyExported:
        return "public key exported";
    case Msg::NameMissing:
        return "a name is needed";
    case Msg::EmailMissing:
        return "an e-mail address is needed";
    case Msg::EmailInvalid:
        return "the e-mail address is not valid";
    default:
        break;
    }
    // Made one line because core texts may hold line breaks and Say prints exactly one line.
    return OneLine(Text(message, Language::English));
}

void Say(Io& io, std::string_view text, std::string_view file)
{
    io.err << "lanternwick-cli: ";
    if (!file.empty())
        io.err << file << ": ";
    // Flushed after each message, so messages appear in the order they were said even when the
    // error stream is buffered.
    io.err << OneLine(text) << '\n' << std::flush;
}

void WarnGuessablePassword(
    Io& io, const std::string& password, GuessRoad road, const std::vector<std::string>& userWords, bool pointToStrong)
{
    // A password refused for its length protects nothing; its refusal says enough.
    const size_t characters = CountCharacters(password);
    if (characters < kMinKeyPasswordCharacters || characters > kMaxKeyPasswordCharacters)
        return;
    // Only estimates weaker than Good produce a line. The password is never refused here.
    const StrengthEstimate estimate = EstimateStrength(password, road, userWords);
    if (estimate.strength >= Strength::Good)
        return;
    // The tail depends on pointToStrong: it either names --strong or suggests a longer pass
    // phrase.
    Say(io,
        "this password would be guessed in " + GuessTimeText(estimate.seconds, Language::English)
            + (pointToStrong ? "; see --strong" : "; a longer pass phrase of several words is safer"));
}

namespace {

// Chunks of standard input or of a file; stops at the end.
constexpr size_t kChunk = 65536;

std::string Reason(int error)
{
    // The system's description of an errno value, used as the reason after a file name.
    return std::strerror(error);
}

// Writes all bytes to a descriptor; false with errno set when it cannot.
bool WriteAll(int fd, const char* data, size_t size)
{
    // A short write moves data forward and loops. An interrupted call is retried, and any other
    // failure or zero return ends with false.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void WriteStandardOutput(Io& io, std::string_view bytes)
{
    // Flushed at once so a failed write shows in the stream state now, not at some later point.
    io.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    io.out.flush();
    if (!io.out)
        throw CliError(kExitFailed, "standard output: cannot be written");
}

// The core's file error in this program's words: the file, then what went wrong.
CliError OutputFailure(const std::exception& e)
{
    // Only an EFileError with a nonzero error number gets the "path: cannot be written (reason)"
    // form. Any other exception keeps its own text.
    if (const auto* file = dynamic_cast<const EFileError*>(&e); file && file->errorNumber() != 0)
        return CliError(kExitFailed, file->path() + ": cannot be written (" + Reason(file->errorNumber()) + ")");
    return CliError(kExitFailed, e.what());
}

} // namespace

int OpenInputFile(const std::string& path)
{
    // Opened without waiting: a FIFO with no writer would hold the open for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw CliError(kExitFailed, path + ": " + Reason(errno));
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw CliError(kExitFailed, path + ": " + Reason(error));
    }
    // A pipe named through a descriptor (/dev/stdin, /dev/fd/N, as <(...) gives) has its writer
    // already; a FIFO in a folder may never get one, so it is refused instead of waited on.
    const bool descriptorName
        = path == "/dev/stdin" || path.starts_with("/dev/fd/") || path.starts_with("/proc/self/fd/");
    if (S_ISFIFO(st.st_mode) && !descriptorName) {
        ::close(fd);
        throw CliError(kExitFailed, path + ": is a FIFO; give its text on standard input (-) instead");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The caller owns the descriptor and must close it.
    return fd;
}

std::string ReadInputFile(Io& io, const std::string& path, size_t maxBytes, std::string_view tooLong)
{
    const std::string name = path == "-" ? "standard input" : path;
    std::string bytes;
    std::vector<char> buffer(kChunk);
    // One byte past the bound tells an input that is too long from one that fits exactly.
    auto ask = [&] {
        // Cannot go below zero: the read loops throw as soon as bytes exceed maxBytes, before ask
        // runs again. With maxBytes 100 and nothing read yet, ask gives 101, and receiving 101
        // bytes throws.
        const size_t room = maxBytes - bytes.size();
        return room < buffer.size() ? room + 1 : buffer.size();
    };
    auto tooMuch = [&] { return CliError(kExitFailed, name + ": " + std::string(tooLong)); };
    if (path == "-") {
        // Loops until end of input or failure. gcount counts the partial last chunk too.
        while (io.in) {
            io.in.read(buffer.data(), static_cast<std::streamsize>(ask()));
            bytes.append(buffer.data(), static_cast<size_t>(io.in.gcount()));
            if (bytes.size() > maxBytes)
                throw tooMuch();
        }
        // End of input alone is not an error; only a bad stream is.
        if (io.in.bad())
            throw CliError(kExitFailed, "standard input: cannot be read");
        return bytes;
    }
    const int fd = OpenInputFile(path);
    // Closes the descriptor on every way out, including the throws below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), ask());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw CliError(kExitFailed, path + ": " + Reason(errno));
        // A zero-byte read is the end of the file, so the bytes are complete.
        if (got == 0)
            return bytes;
        bytes.append(buffer.data(), static_cast<size_t>(got));
        if (bytes.size() > maxBytes)
            throw tooMuch();
    }
}

// "-" goes to standard output. Any other path goes through ReplaceFileContents, and every
// exception it throws is turned into a CliError.
void WriteOutputFile(Io& io, const std::string& path, std::string_view bytes)
{
    if (path == "-")
        return WriteStandardOutput(io, bytes);
    try {
        ReplaceFileContents(path, bytes);
    } catch (const std::exception& e) {
        throw OutputFailure(e);
    }
}

void CopyToOutput(Io& io, const std::string& from, const std::string& path)
{
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw CliError(kExitFailed, from + ": " + Reason(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };
    try {
        // The atomic file exists only for a path. For "-", each chunk goes straight to standard
        // output.
        std::optional<TAtomicFile> file;
        if (path != "-")
            file.emplace(path);
        std::vector<char> buffer(kChunk);
        for (;;) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw CliError(kExitFailed, from + ": " + Reason(errno));
            if (got == 0)
                break;
            const std::string_view chunk(buffer.data(), static_cast<size_t>(got));
            if (file)
                file->Stream().Write(chunk);
            else
                WriteStandardOutput(io, chunk);
        }
        // Commit runs only after every chunk was written without a throw.
        if (file)
            file->Commit();
    } catch (const CliError&) {
        throw;
    } catch (const std::exception& e) {
        throw OutputFailure(e);
    }
}

void RefuseOutputThatIsAnInput(
    const std::string& output, const std::vector<std::string>& inputs, const std::vector<int>& inputDescriptors)
{
    struct stat out { };
    // For "-", the output is whatever standard output is open on.
    const bool exists = output == "-" ? ::fstat(STDOUT_FILENO, &out) == 0 : ::stat(output.c_str(), &out) == 0;
    // A file can be both, and a pipe: an output named through /dev/stdin would feed the pipe the
    // program reads, which no one else reads, until it is full and the write waits for ever. A
    // terminal or a socket shared by input and output harms nothing.
    if (!exists || !(S_ISREG(out.st_mode) || S_ISFIFO(out.st_mode)))
        return;
    // Two stats name one file when device and inode both match.
    auto same = [&](const struct stat& in) { return in.st_dev == out.st_dev && in.st_ino == out.st_ino; };
    for (const auto& input : inputs) {
        struct stat in { };
        // An input of "-" is compared through standard input's descriptor.
        const bool found = input == "-" ? ::fstat(STDIN_FILENO, &in) == 0 : ::stat(input.c_str(), &in) == 0;
        if (found && same(in))
            throw CliError(kExitFailed,
                (output == "-" ? std::string("standard output") : output) + ": is the same file as the input "
                    + (input == "-" ? std::string("standard input") : input) + "; nothing was written");
    }
    // Descriptors the command already opened are checked as well, since they may have no path to
    // compare.
    for (const int fd : inputDescriptors) {
        struct stat in { };
        if (::fstat(fd, &in) == 0 && same(in))
            throw CliError(kExitFailed,
                (output == "-" ? std::string("standard output") : output) + ": is the same file as descriptor "
                    + std::to_string(fd) + "; nothing was written");
    }
}

// stat follows symbolic links, so a link and its target count as one file. Any failed stat gives
// false.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first { };
    struct stat second { };
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

void RefuseExistingOutput(const std::string& path, bool force)
{
    struct stat st { };
    // Only an existing regular file without force is refused. Anything missing, written through,
    // or not regular passes.
    if (force || path == "-" || WritesThrough(path) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    throw CliError(kExitFailed, path + ": already exists; nothing was written (give --force to replace it)");
}

void RefusePictureOnTerminal(const Io& io, const std::string& output)
{
    // For standard output, the terminal flag in io decides. A named path is checked below.
    bool terminal = output == "-" && io.outputIsTerminal;
    struct stat st { };
    if (output != "-" && ::stat(output.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
        // Only a character device can be a terminal; opening it does not make it the
        // program's controlling terminal.
        const int fd = ::open(output.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // If the device cannot be opened, it is not treated as a terminal and the output passes.
        terminal = fd >= 0 && ::isatty(fd);
        if (fd >= 0)
            ::close(fd);
    }
    if (terminal)
        throw CliError(kExitUsage,
            (output == "-" ? std::string("standard output") : output)
                + ": is a terminal; a picture is not written there (redirect it to a file, or give -o FILE)");
}

// Reads at most two bytes, looping because a read may return just one.
void RequireJpegStart(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw CliError(kExitFailed, Reason(errno));
    unsigned char start[2] = { 0, 0 };
    size_t got = 0;
    while (got < sizeof start) {
        const ssize_t n = ::read(fd, start + got, sizeof start - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw CliError(kExitFailed, Reason(error));
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // A file shorter than two bytes is refused just like one with the wrong start.
    if (got < 2 || start[0] != 0xFF || start[1] != 0xD8)
        throw CliError(kExitFailed, "not a JPEG picture");
}

void RequireRegularFile(const std::string& path)
{
    struct stat st { };
    // stat follows links, so a link to a regular file is accepted.
    if (::stat(path.c_str(), &st) != 0)
        throw CliError(kExitFailed, Reason(errno));
    if (!S_ISREG(st.st_mode))
        throw CliError(kExitFailed, "not a regular file; a picture must be a file, or - for standard input");
}

Spool::Spool()
{
    const std::string folder = std::filesystem::temp_directory_path().string();
    try {
        fd_ = CreateScratchFile(folder);
    } catch (const EFileError& e) {
        throw CliError(kExitFailed, std::string("temporary file in ") + folder + ": " + Reason(e.errorNumber()));
    }
}

Spool::~Spool()
{
    ::close(fd_);
}

void Spool::Write(std::string_view bytes)
{
    // errno still holds the failing write's error when the message is built.
    if (!WriteAll(fd_, bytes.data(), bytes.size()))
        throw CliError(kExitFailed, "cannot be kept in a temporary file (" + Reason(errno) + ")");
}

bool Spool::Take(std::istream& in, int64_t maxBytes)
{
    std::vector<char> buffer(kChunk);
    int64_t kept = 0;
    while (in) {
        // One byte past the bound tells a stream that is too long from one that fits exactly.
        const int64_t room = maxBytes - kept;
        // Asks for one byte past what is left, as ReadInputFile does.
        const int64_t ask = room < static_cast<int64_t>(buffer.size()) ? room + 1 : static_cast<int64_t>(buffer.size());
        in.read(buffer.data(), static_cast<std::streamsize>(ask));
        const int64_t got = in.gcount();
        // With maxBytes 10 and 11 bytes arriving, fits is 10: ten are kept and false is returned.
        // With exactly 10 arriving, the short read sets end of input, the loop ends, and true is
        // returned.
        const int64_t fits = std::min(got, maxBytes - kept);
        Write(std::string_view(buffer.data(), static_cast<size_t>(fits)));
        kept += fits;
        if (got > fits)
            return false;
    }
    // A stream that ended or came up short is accepted; only a bad stream throws.
    if (in.bad())
        throw CliError(kExitFailed, "cannot be read");
    return true;
}

std::string GroupDigits(int64_t value, std::string_view separator, std::string_view grouping)
{
    const std::string digits = std::to_string(value < 0 ? -value : value);
    const std::string sign = value < 0 ? "-" : "";
    // A group size of zero, a negative one, or CHAR_MAX means no grouping.
    auto noMoreGroups = [](char size) { return size <= 0 || size == CHAR_MAX; };
    if (separator.empty() || grouping.empty() || noMoreGroups(grouping[0]))
        return sign + digits;
    // Each byte of grouping is the size of the next group from the right; the last one
    // repeats, and CHAR_MAX stops grouping.
    std::string grouped;
    size_t groupIndex = 0;
    // Digits are walked from the right, and a separator goes in each time a group fills.
    size_t groupSize = static_cast<size_t>(grouping[0]);
    size_t inGroup = 0;
    for (size_t i = digits.size(); i-- > 0;) {
        // With grouping "\3\2", 12345678 becomes "1,23,45,678": first a group of three, then
        // groups of two, because the last size repeats.
        if (inGroup == groupSize) {
            grouped.insert(0, separator);
            inGroup = 0;
            if (groupIndex + 1 < grouping.size()) {
                const char next = grouping[groupIndex + 1];
                // SIZE_MAX is never reached by inGroup, so no further separator is inserted.
                if (next == CHAR_MAX || next < 0) {
                    groupSize = SIZE_MAX;
                } else if (next > 0) {
                    groupSize = static_cast<size_t>(next);
                    ++groupIndex;
                }
            }
        }
        // Each digit goes to the front, since the string is built from right to left.
        grouped.insert(grouped.begin(), digits[i]);
        ++inGroup;
    }
    return sign + grouped;
}

std::filesystem::path KeyFolder(const Io& io, const std::string& home)
{
    // A non-empty --home wins over the default folder.
    if (!home.empty())
        return home;
    return DefaultKeyFolder(io.environment, io.programFolder);
}

void EnsureFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    // create_directories makes any missing parents and reports no error when the folder already
    // exists.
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
        // Only ASCII A to Z are folded; every other byte must match exactly.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

size_t FindRecipient(const std::vector<KeyRecord>& records, const std::string& chosen)
{
    // At most nine digits stay below 2^32, so stoul cannot overflow. Longer digit strings are
    // matched as names instead.
    const bool isNumber
        = !chosen.empty() && chosen.size() < 10 && chosen.find_first_not_of("0123456789") == std::string::npos;
    if (isNumber) {
        const size_t number = std::stoul(chosen);
        // "0" and numbers past the list are refused, since list numbers start at 1.
        if (number < 1 || number > records.size())
            throw CliError(kExitFailed, "there is no public key number " + chosen + " (see keys list)");
        return number - 1;
    }
    std::vector<size_t> matches;
    for (size_t i = 0; i < records.size(); ++i) {
        // Names must match exactly after code-page conversion, while e-mail addresses match
        // ignoring ASCII case.
        if (FromCodePage(records[i].name) == chosen || SameIgnoringAsciiCase(FromCodePage(records[i].email), chosen))
            matches.push_back(i);
    }
    if (matches.empty())
        throw CliError(kExitFailed, "no public key has the name or e-mail address \"" + chosen + "\" (see keys list)");
    // An ambiguous choice is refused rather than taking the first match.
    if (matches.size() > 1)
        throw CliError(kExitFailed,
            "several public keys have the name or e-mail address \"" + chosen
                + "\": choose one by its number in keys list");
    return matches.front();
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "lanternwick-cli-XXXXXX").string();
    // Made and watched as one step: an interrupt in between would leave the folder behind.
    InterruptsHeld held;
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder with mode 0700.
    if (pattern.size() >= PATH_MAX || !::mkdtemp(pattern.data()))
        throw CliError(kExitFailed, std::string("temporary folder: ") + std::strerror(errno));
    path_ = pattern;
    // From here on the folder is also removed on interrupt. The interrupts held above keep a
    // signal from landing between creation and this registration.
    removedOnInterrupt_ = std::make_unique<RemoveOnInterrupt>(pattern, RemoveOnInterrupt::Kind::Folder);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    // The error_code form means a failed removal is ignored and the destructor does not throw.
    std::filesystem::remove_all(path_, ec);
}

} // namespace lw::cli
