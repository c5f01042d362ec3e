// hide, show and info: gather input, call the engine, tell the outcome. Every rule is the
// engine's; this file only decides where bytes come from and go to.
#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/PasswordSource.h"
#include "cli/Support.h"
#include "core/app/Engine.h"
#include "core/base/CodePage.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <set>

namespace lw::cli {
namespace {

constexpr Language kEnglish = Language::English;
constexpr const char* kStandardInput = "-";

std::string Describe(Outcome outcome, Msg message, const std::string& reason)
{
    switch (outcome) {
    case Outcome::Done:
        return {};
    case Outcome::Refused:
        return Text(message, kEnglish);
    case Outcome::Cancelled:
        return "Cancelled";
    case Outcome::Failed:
        break;
    }
    return Text(Msg::Failed, kEnglish) + reason;
}

int ShowExitCode(const ShowResult& result)
{
    if (result.outcome == Outcome::Refused && result.message == Msg::NoMessage)
        return kExitNoMessage;
    if (result.outcome == Outcome::Refused && result.message == Msg::BadPassword)
        return kExitBadPassword;
    return kExitFailed;
}

// Standard input can feed only one thing in one command.
void CheckOneStandardInput(
    const std::vector<std::string>& pictures, bool messageFromInput, const PasswordOptions& password)
{
    const auto picturesFromInput = std::count(pictures.begin(), pictures.end(), kStandardInput);
    const bool passwordFromInput = password.file == "-" || password.descriptor == 0;
    const int users = static_cast<int>(picturesFromInput) + (messageFromInput ? 1 : 0) + (passwordFromInput ? 1 : 0);
    if (users > 1)
        throw CliError(kExitUsage,
            "Standard input can carry only one of the picture, the message and the password "
            "(use -m, -f FILE, a picture file or --password-fd N for the others)");
}

// The engine works on paths: a picture given as "-" is copied from standard input first.
std::string PicturePath(Io& io, const std::string& picture, std::optional<ScratchFolder>& scratch)
{
    if (picture != kStandardInput)
        return picture;
    scratch.emplace();
    const std::string path = scratch->File("picture.jpg");
    WriteOutputFile(io, path, ReadInputFile(io, kStandardInput));
    return path;
}

std::string ShownName(const std::string& picture)
{
    return picture == kStandardInput ? "standard input" : picture;
}

} // namespace

int HideCommand(Io& io, const std::filesystem::path& keyFolder, const HideOptions& options)
{
    const auto& pictures = options.pictures;
    const bool messageFromInput = !options.hasText && (options.messageFile.empty() || options.messageFile == "-");
    CheckOneStandardInput(pictures, messageFromInput, options.password);

    const bool several = pictures.size() > 1;
    // Like cp: an existing folder receives the pictures under their own names.
    const bool intoFolder
        = !options.output.empty() && options.output != "-" && std::filesystem::is_directory(options.output);
    if (several && !options.output.empty() && !intoFolder)
        throw CliError(kExitUsage, "With several pictures, -o names an existing folder: " + options.output);
    if (intoFolder) {
        if (std::count(pictures.begin(), pictures.end(), kStandardInput) > 0)
            throw CliError(kExitUsage, "A picture from standard input needs a file name after -o, not a folder");
        std::set<std::filesystem::path> names;
        for (const auto& picture : pictures) {
            if (!names.insert(std::filesystem::path(picture).filename()).second)
                throw CliError(kExitUsage,
                    "Two pictures named " + std::filesystem::path(picture).filename().string()
                        + " would be written to the same file in " + options.output);
        }
    }

    std::string message;
    if (options.hasText) {
        message = options.text;
    } else {
        const std::string file = options.messageFile.empty() ? kStandardInput : options.messageFile;
        if (file == kStandardInput && io.inputIsTerminal)
            io.err << "Type the message, then Ctrl-D at the start of a line:\n" << std::flush;
        message = ReadInputFile(io, file);
    }
    if (!IsValidUtf8(message))
        throw CliError(kExitFailed, "The message is not UTF-8 text");

    HideRequest base;
    base.message = message;
    if (!options.recipient.empty()) {
        std::vector<KeyRecord> records;
        try {
            records = TKeyStore(keyFolder).ReadRecords();
        } catch (const std::exception& e) {
            throw CliError(kExitFailed, Text(Msg::Failed, kEnglish) + std::string(e.what()));
        }
        base.mode = CipherMode::Asymmetric;
        base.recipient = records[FindRecipient(records, options.recipient)];
    } else {
        PasswordSource passwords(io, options.password.file, options.password.descriptor);
        const std::optional<std::string> password = passwords.Get("Password: ");
        if (!password)
            throw CliError(kExitFailed, "Cancelled");
        base.mode = CipherMode::Symmetric;
        base.password = *password;
    }

    FirstFailure failure;
    for (const auto& picture : pictures) {
        const std::string name = several ? ShownName(picture) : std::string();
        try {
            std::optional<ScratchFolder> scratch;
            HideRequest request = base;
            request.picturePath = PicturePath(io, picture, scratch);
            // A picture read from standard input goes back to standard output unless -o names a file.
            const bool toOutput = options.output == "-" || (picture == kStandardInput && options.output.empty());
            if (toOutput) {
                if (!scratch)
                    scratch.emplace();
                request.destination = scratch->File("hidden.jpg");
            } else if (intoFolder) {
                request.destination
                    = (std::filesystem::path(options.output) / std::filesystem::path(picture).filename()).string();
            } else {
                request.destination = options.output;
            }

            const HideResult result = Hide(request);
            if (!result.ok()) {
                Say(io, Describe(result.outcome, result.message, result.reason), name);
                failure.Note(kExitFailed);
                continue;
            }
            std::string written = result.writtenPath.empty() ? picture : result.writtenPath;
            if (toOutput) {
                WriteOutputFile(io, "-", ReadInputFile(io, result.writtenPath));
                written = "standard output";
            }
            // The desktop program's report, old and new sizes included.
            io.err << Text(Msg::ReportHidden, kEnglish) << written << Text(Msg::ReportOldSize, kEnglish)
                   << io.formatSize(result.oldSize) << Text(Msg::ReportOldUnit, kEnglish)
                   << Text(Msg::ReportNewSize, kEnglish) << io.formatSize(result.newSize)
                   << Text(Msg::ReportNewUnit, kEnglish) << '\n'
                   << std::flush;
        } catch (const CliError& e) {
            Say(io, e.what(), name);
            failure.Note(e.ExitCode());
        } catch (const std::exception& e) {
            Say(io, Text(Msg::Failed, kEnglish) + std::string(e.what()), name);
            failure.Note(kExitFailed);
        }
    }
    return failure.Code();
}

int ShowCommand(Io& io, const std::filesystem::path& keyFolder, const ShowOptions& options)
{
    const auto& pictures = options.pictures;
    CheckOneStandardInput(pictures, false, options.password);
    if (options.output != "" && options.output != "-" && std::filesystem::is_directory(options.output))
        throw CliError(kExitUsage, "-o names a file, not a folder: " + options.output);

    PasswordSource passwords(io, options.password.file, options.password.descriptor);
    ShowRequest base;
    base.keyFolder = keyFolder.string();
    // The engine asks for the key pair's password only once it knows the picture carries a
    // comment; an error raised while asking is kept and raised again here, not inside the engine.
    std::optional<CliError> askError;
    if (options.privateKey) {
        base.mode = CipherMode::Asymmetric;
        base.askKeyPairPassword = [&]() -> std::optional<std::string> {
            try {
                return passwords.Get("Password of your key pair: ");
            } catch (const CliError& e) {
                askError = e;
                return std::nullopt;
            }
        };
    } else {
        const std::optional<std::string> password = passwords.Get("Password: ");
        if (!password)
            throw CliError(kExitFailed, "Cancelled");
        base.mode = CipherMode::Symmetric;
        base.password = *password;
    }

    const bool several = pictures.size() > 1;
    const bool toFile = !options.output.empty() && options.output != "-";
    std::string collected;
    bool anyShown = false;
    bool atLineStart = true;
    FirstFailure failure;
    for (const auto& picture : pictures) {
        const std::string name = several ? ShownName(picture) : std::string();
        try {
            std::optional<ScratchFolder> scratch;
            ShowRequest request = base;
            request.picturePath = PicturePath(io, picture, scratch);
            askError.reset();
            const ShowResult result = Show(request);
            if (askError)
                throw *askError;
            if (!result.ok()) {
                Say(io, Describe(result.outcome, result.message, result.reason), name);
                failure.Note(ShowExitCode(result));
                continue;
            }
            std::string chunk;
            if (several) {
                if (!atLineStart)
                    chunk += '\n';
                chunk += "==> " + ShownName(picture) + " <==\n";
            }
            chunk += result.text;
            atLineStart = chunk.empty() || chunk.back() == '\n';
            anyShown = true;
            if (toFile)
                collected += chunk;
            else
                WriteOutputFile(io, "-", chunk);
        } catch (const CliError& e) {
            if (e.ExitCode() == kExitUsage)
                throw;
            Say(io, e.what(), name);
            failure.Note(e.ExitCode());
        } catch (const std::exception& e) {
            Say(io, Text(Msg::Failed, kEnglish) + std::string(e.what()), name);
            failure.Note(kExitFailed);
        }
    }
    // The file is written only when there is something to put in it.
    if (toFile && anyShown) {
        try {
            WriteOutputFile(io, options.output, collected);
        } catch (const CliError& e) {
            Say(io, e.what());
            failure.Note(e.ExitCode());
        }
    }
    return failure.Code();
}

int InfoCommand(Io& io, const std::vector<std::string>& pictures)
{
    CheckOneStandardInput(pictures, false, {});
    const bool several = pictures.size() > 1;
    FirstFailure failure;
    for (const auto& picture : pictures) {
        try {
            std::optional<ScratchFolder> scratch;
            const PictureInfo info = Inspect(PicturePath(io, picture, scratch));
            if (!info.isJpeg)
                throw CliError(kExitFailed, "Not a JPEG picture");
            std::string what;
            if (info.hasMessage)
                what = info.asymmetric ? "message, asymmetric (an exchanged-value line first)" : "message, symmetric";
            else
                what = info.commentBytes == 0 ? "no message (no comment)" : "no message (a comment that is not one)";
            io.out << ShownName(picture) << ": " << what << "; comment " << info.commentBytes << " bytes; "
                   << info.roomBytes << " bytes free\n"
                   << std::flush;
        } catch (const CliError& e) {
            Say(io, e.what(), several ? ShownName(picture) : std::string());
            failure.Note(e.ExitCode());
        } catch (const std::exception& e) {
            Say(io, Text(Msg::Failed, kEnglish) + std::string(e.what()), several ? ShownName(picture) : std::string());
            failure.Note(kExitFailed);
        }
    }
    return failure.Code();
}

} // namespace lw::cli
