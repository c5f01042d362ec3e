#pragma once

#include "cli/CliIo.h"
#include "core/keys/KeyStore.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lw::cli {

// The system's texts put a line break between two sentences; a terminal message is one line.
std::string OneLine(std::string_view text);

// Writes one message line on standard error, naming the file first when there are several.
void Say(Io& io, std::string_view text, std::string_view file = {});

// The whole content of a file as bytes; "-" reads standard input. Throws CliError.
std::string ReadInputFile(Io& io, const std::string& path);
// Replaces a file with bytes (complete or not at all); "-" writes standard output.
void WriteOutputFile(Io& io, const std::string& path, std::string_view bytes);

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

// A private folder under the temporary folder, removed with its content. Standard input and
// standard output stand in for a file through it, since the engine works on paths.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace lw::cli
