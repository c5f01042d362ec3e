#pragma once

#include "cli/CliIo.h"
#include "core/base/PasswordStrength.h"
#include "core/base/RemoveOnInterrupt.h"
#include "core/keys/KeyStore.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lw::cli {

// The core's texts may put a line break between two sentences; a terminal message is one line.
std::string OneLine(std::string_view text);

// This program's own words for a core message, as a phrase that follows a file name.
std::string Plain(Msg message);

// Writes one message line on standard error: the program's name, the file it is about when
// there is one, and the text.
void Say(Io& io, std::string_view text, std::string_view file = {});

// One line on standard error when a password of usable length would be guessed in less than
// a thousand years on the road's rate ("this password would be guessed in about 3 hours"),
// ending with a pointer to --strong where that helps. Never refuses.
void WarnGuessablePassword(Io& io, const std::string& password, GuessRoad road,
    const std::vector<std::string>& userWords = {}, bool pointToStrong = false);

// The whole content of a file as bytes; "-" reads standard input. Throws CliError, with
// tooLong as the reason when there are more than maxBytes.
std::string ReadInputFile(Io& io, const std::string& path, size_t maxBytes = SIZE_MAX, std::string_view tooLong = {});
// Writes bytes to an output: "-" is standard output, any other path is written as the core
// writes files (written through when it is not a regular file, else replaced complete or not
// at all). Throws CliError.
void WriteOutputFile(Io& io, const std::string& path, std::string_view bytes);
// Copies a file to an output as WriteOutputFile does, through a fixed buffer.
void CopyToOutput(Io& io, const std::string& from, const std::string& path);

// Refuses, before anything is read or written, an output that is the same file as one of the
// inputs: a file path ("-" is standard input) or an open descriptor. Throws CliError.
void RefuseOutputThatIsAnInput(
    const std::string& output, const std::vector<std::string>& inputs, const std::vector<int>& inputDescriptors = {});

// Opens a file that is read whole (a message, a password, a key file) without waiting: a FIFO
// named in a folder is refused, a pipe named through a descriptor is taken. Throws CliError.
int OpenInputFile(const std::string& path);

// A picture is a regular file: a FIFO would make the reading wait for ever and a device such
// as /dev/zero would never end. Throws CliError with the reason alone.
void RequireRegularFile(const std::string& path);

// True when both paths name one file (also through links); false when either cannot be looked at.
bool SameFile(const std::string& a, const std::string& b);

// Refuses an output that is an existing regular file unless force is given: a copy replaces
// nothing without being told. Outputs that are written through (not regular files, or an
// open descriptor's name such as /dev/fd/3) pass. Throws CliError.
void RefuseExistingOutput(const std::string& path, bool force);

// Refuses picture bytes for a terminal: output is "-" (standard output) or a path written
// through. Throws CliError with kExitUsage.
void RefusePictureOnTerminal(const Io& io, const std::string& output);

// A file is a JPEG picture only when it begins with the JPEG start marker; a shorter or other
// file is named as such instead of failing somewhere in its reading. Throws CliError.
void RequireJpegStart(const std::string& path);

// Standard input, or a picture on its way to an output written through, kept in a file
// without a name, so an interrupted command, even by kill -9, leaves nothing behind. Path()
// names it for code that opens files by name.
class Spool {
public:
    Spool();
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    void Write(std::string_view bytes);
    // Keeps what is left of in, through a fixed buffer; false, with the spool holding the first
    // maxBytes, when in has more. Throws CliError when in cannot be read.
    bool Take(std::istream& in, int64_t maxBytes = INT64_MAX);
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_ = -1;
};

// value written with a thousands separator after the locale's grouping ("\3" = every 3 digits).
std::string GroupDigits(int64_t value, std::string_view separator, std::string_view grouping);

// The key folder: --home when given, else the same folder the desktop program uses.
std::filesystem::path KeyFolder(const Io& io, const std::string& home);
// Creates the key folder before the first key file is written there. Throws CliError.
void EnsureFolder(const std::filesystem::path& folder);

// The position in records of the recipient chosen by list number (from 1), name or e-mail.
// Throws CliError when nothing or more than one record matches.
size_t FindRecipient(const std::vector<KeyRecord>& records, const std::string& chosen);

// Records the exit code of the first failure while a command goes on with the next file.
class FirstFailure {
public:
    void Note(int exitCode)
    {
        if (code_ == kExitOk)
            code_ = exitCode;
    }
    int Code() const { return code_; }

private:
    int code_ = kExitOk;
};

// A private folder under the temporary folder, removed with its content, also when the program
// is ended by SIGINT, SIGTERM or SIGHUP. An output that is not a file is written there first,
// since the engine writes pictures by path.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
    std::unique_ptr<RemoveOnInterrupt> removedOnInterrupt_;
};

} // namespace lw::cli
