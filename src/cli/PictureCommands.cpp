// hide, show and info: gather input, call the engine, tell the outcome. Every rule is the
// engine's; this file only decides where bytes come from and go to.
#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/PasswordSource.h"
#include "cli/Support.h"
#include "core/app/Engine.h"
#include "core/base/AtomicFile.h"
#include "core/base/CodePage.h"
#include "core/base/Wipe.h"
#include "core/jpeg/TJPGComment.h"

#include <algorithm>
#include <istream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace lw::cli {
namespace {

constexpr const char* kStandardInput = "-";

std::string Describe(Outcome outcome, Msg message, const std::string& reason)
{
    switch (outcome) {
    case Outcome::Done:
        return {};
    case Outcome::Refused:
        return Plain(message);
    case Outcome::Cancelled:
        return "cancelled";
    case Outcome::Failed:
        break;
    }
    return reason;
}

int ShowExitCode(const ShowResult& result)
{
    const bool noMessageForThisMode = result.message == Msg::NoMessage || result.message == Msg::HiddenWithPassword
        || result.message == Msg::HiddenForKeyPair;
    if (result.outcome == Outcome::Refused && noMessageForThisMode)
        return kExitNoMessage;
    if (result.outcome == Outcome::Refused
        && (result.message == Msg::BadPassword || result.message == Msg::BadPasswordOrChanged))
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
            "standard input can carry only one of the picture, the message and the password "
            "(use -m, -f FILE, a picture file or --password-fd N for the others)");
}

// The files a command reads besides its pictures: none of them may be its output.
std::vector<std::string> Inputs(
    const std::vector<std::string>& pictures, const PasswordOptions& password, const std::string& messageFile = {})
{
    std::vector<std::string> inputs = pictures;
    if (!password.file.empty())
        inputs.push_back(password.file);
    if (!messageFile.empty())
        inputs.push_back(messageFile);
    return inputs;
}

std::vector<int> InputDescriptors(const PasswordOptions& password)
{
    return password.descriptor >= 0 ? std::vector<int> { password.descriptor } : std::vector<int> {};
}

// A std::istream as the core's stream, read once from its start.
class InputStream : public TStream {
public:
    explicit InputStream(std::istream& in)
        : in_(in)
    {
    }
    int64_t Size() const override { return position_; }
    int64_t Position() const override { return position_; }
    void SetPosition(int64_t) override { }
    size_t Read(void* buffer, size_t count) override
    {
        in_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
        const auto got = static_cast<size_t>(in_.gcount());
        if (in_.bad())
            throw CliError(kExitFailed, "cannot be read");
        position_ += static_cast<int64_t>(got);
        return got;
    }
    void Write(const void*, size_t) override { }

private:
    std::istream& in_;
    int64_t position_ = 0;
};

// A picture by path for the engine, which opens files by name. A file must be a regular one;
// "-" is kept in a spool without a name: whole for hide, which copies the image data, and for
// show and info only what they read of it (the start bytes, the comment and the start of the
// image data), so an endless stream costs neither memory nor disk.
class PictureInput {
public:
    enum class Need { Whole, Comment };

    PictureInput(Io& io, const std::string& picture, Need need)
    {
        if (picture != kStandardInput) {
            RequireRegularFile(picture);
            RequireJpegStart(picture);
            path_ = picture;
            return;
        }
        spool_.emplace();
        path_ = spool_->Path();
        if (need == Need::Whole) {
            // Refused at its first bytes, before anything is kept, when it is no picture; and
            // kept no further than the largest picture HIDE takes.
            char start[2] = {};
            io.in.read(start, sizeof start);
            if (io.in.gcount() != 2 || start[0] != '\xFF' || start[1] != '\xD8')
                throw CliError(kExitFailed, "not a JPEG picture");
            spool_->Write(std::string_view(start, sizeof start));
            if (!spool_->Take(io.in, kMaxPictureBytes - 2))
                throw CliError(kExitFailed,
                    "larger than the largest picture this program accepts (" + io.formatSize(kMaxPictureBytes)
                        + " bytes)");
            return;
        }
        InputStream in(io.in);
        const std::string comment = TJPGComment::ReadCommentFrom(in);
        std::string kept = "\xFF\xD8";
        if (!comment.empty()) {
            const size_t length = comment.size() + 2;
            kept += "\xFF\xFE";
            kept += static_cast<char>(length >> 8);
            kept += static_cast<char>(length & 0xFF);
            kept += comment;
        }
        kept += std::string("\xFF\xDA\x00\x02", 4);
        spool_->Write(kept);
    }

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::optional<Spool> spool_;
};

// True when the picture's comment reads as a message; a picture that cannot be read is left
// for the hide itself to report.
bool CarriesMessage(const std::string& picture)
{
    try {
        const PictureInfo info = Inspect(picture);
        return info.isJpeg && info.hasMessage;
    } catch (const std::exception&) {
        return false;
    }
}

std::string ShownName(const std::string& picture)
{
    return picture == kStandardInput ? "standard input" : picture;
}

// A text's line breaks as the desktop program stores them: CR LF.
std::string WithCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// And as a terminal writes them: LF.
std::string WithLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    }
    return out;
}

// The engine names the files it opened. A picture from standard input and the picture made for
// an output written through are opened as files without a name (/proc/self/fd/N), which the
// user never typed: a message names them as the user knows them.
std::string AsTheUserKnowsThem(std::string text, const std::vector<std::pair<std::string, std::string>>& names)
{
    for (const auto& [opened, shown] : names) {
        if (opened.empty())
            continue;
        const std::string quoted = "\"" + opened + "\"";
        for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + shown.size()))
            text.replace(at, quoted.size(), shown);
    }
    return text;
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
        throw CliError(kExitUsage, "with several pictures, -o names an existing folder: " + options.output);
    if (intoFolder) {
        if (std::count(pictures.begin(), pictures.end(), kStandardInput) > 0)
            throw CliError(kExitUsage, "a picture from standard input needs a file name after -o, not a folder");
        std::set<std::filesystem::path> names;
        for (const auto& picture : pictures) {
            if (!names.insert(std::filesystem::path(picture).filename()).second)
                throw CliError(kExitUsage,
                    "two pictures named " + std::filesystem::path(picture).filename().string()
                        + " would be written to the same file in " + options.output);
        }
    }

    // Where each picture goes: nothing is read before every destination is known to be none
    // of the inputs. An output that is not a regular file (a FIFO, a device, /dev/stdout) keeps
    // its name: it is written through, after the picture is made in a scratch folder.
    struct Target {
        std::string destination; // for the engine; empty: in place
        std::string through; // "-" or an output written through; empty: none
        std::optional<CliError> refusal; // told instead of hiding; the picture is not read
    };
    std::vector<Target> targets;
    const std::vector<std::string> inputs
        = Inputs(pictures, options.password, messageFromInput ? std::string(kStandardInput) : options.messageFile);
    for (const auto& picture : pictures) {
        Target target;
        if (options.output == "-" || (picture == kStandardInput && options.output.empty()))
            target.through = "-";
        else if (intoFolder)
            target.destination
                = (std::filesystem::path(options.output) / std::filesystem::path(picture).filename()).string();
        else if (!options.output.empty() && WritesThrough(options.output))
            target.through = options.output;
        else
            target.destination = options.output;
        const std::string written = !target.through.empty() ? target.through
            : target.destination.empty()                    ? std::string()
                                                            : DestinationName(target.destination);
        if (!written.empty()) {
            std::vector<std::string> others = inputs;
            // Writing a picture's own file is the in-place rewrite, which replaces it whole.
            if (target.through.empty())
                std::erase(others, picture);
            RefuseOutputThatIsAnInput(written, others, InputDescriptors(options.password));
        }
        if (!target.through.empty())
            RefusePictureOnTerminal(io, target.through);
        // Nothing is destroyed without being told: an earlier message by --replace, another
        // file by --force.
        const bool inPlace
            = picture != kStandardInput && target.through.empty() && (written.empty() || SameFile(written, picture));
        try {
            if (inPlace && !options.replace && CarriesMessage(picture))
                throw CliError(kExitFailed,
                    picture + ": already carries a hidden message; nothing was written (give --replace to replace it)");
            if (!inPlace && target.through.empty())
                RefuseExistingOutput(written, options.force);
        } catch (const CliError& refusal) {
            target.refusal = refusal;
        }
        targets.push_back(target);
    }
    // When every picture is refused, neither the message nor a password is asked for.
    const bool anyToHide = std::any_of(targets.begin(), targets.end(), [](const Target& t) { return !t.refusal; });

    std::string message;
    if (!anyToHide) {
        // Only the refusals are told below.
    } else if (options.hasText) {
        message = options.text;
    } else {
        const std::string file = options.messageFile.empty() ? kStandardInput : options.messageFile;
        if (file == kStandardInput && io.inputIsTerminal)
            io.err << "Type the message, then Ctrl-D at the start of a line:\n" << std::flush;
        // No character takes more than 4 bytes in UTF-8: more cannot be a message.
        message = ReadInputFile(io, file, size_t(kMaxMessageCharacters) * 4,
            "the message is too long (at most " + std::to_string(kMaxMessageCharacters) + " characters)");
    }
    if (!IsValidUtf8(message))
        throw CliError(kExitFailed, "the message is not UTF-8 text");
    if (!options.raw)
        message = WithCrLf(message);

    HideRequest base;
    ScopedWipe wipeBasePassword(base.password);
    base.message = message;
    std::optional<PasswordSource> passwords;
    if (!anyToHide) {
        // Nothing to hide: no key list to read, no password to ask.
    } else if (!options.recipient.empty()) {
        std::vector<KeyRecord> records;
        try {
            records = TKeyStore(keyFolder).ReadRecords();
        } catch (const std::exception& e) {
            throw CliError(kExitFailed, e.what());
        }
        base.mode = CipherMode::Asymmetric;
        base.recipient = records[FindRecipient(records, options.recipient)];
    } else {
        passwords.emplace(io, options.password.file, options.password.descriptor);
        // A typo in a password typed once would lock the message away for ever.
        const std::string* password = passwords->Get("Password: ", true);
        if (!password)
            throw CliError(kExitFailed, "cancelled");
        base.mode = CipherMode::Symmetric;
        base.password = *password;
        base.strong = options.strong;
        base.strongLimits = options.strongLimits;
        WarnGuessablePassword(
            io, *password, options.strong ? GuessRoad::Strong : GuessRoad::Password, {}, !options.strong);
    }

    FirstFailure failure;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const std::string& picture = pictures[i];
        const Target& target = targets[i];
        const std::string name = ShownName(picture);
        if (target.refusal) {
            Say(io, target.refusal->what());
            failure.Note(target.refusal->ExitCode());
            continue;
        }
        std::vector<std::pair<std::string, std::string>> unnamed; // opened as, shown as
        try {
            const PictureInput input(io, picture, PictureInput::Need::Whole);
            HideRequest request = base;
            ScopedWipe wipePassword(request.password);
            request.picturePath = input.Path();
            if (picture == kStandardInput)
                unnamed.emplace_back(input.Path(), "standard input");
            // The picture for an output written through is made in a file without a name.
            std::optional<Spool> scratch;
            if (!target.through.empty()) {
                scratch.emplace();
                request.destination = scratch->Path();
                request.destinationAsGiven = true;
                unnamed.emplace_back(scratch->Path(), "the temporary copy of the new picture");
            } else {
                request.destination = target.destination;
            }

            const HideResult result = Hide(request);
            if (!result.ok()) {
                Say(io, AsTheUserKnowsThem(Describe(result.outcome, result.message, result.reason), unnamed), name);
                failure.Note(kExitFailed);
                continue;
            }
            std::string written = result.writtenPath == input.Path() ? std::string() : result.writtenPath;
            if (!target.through.empty()) {
                CopyToOutput(io, result.writtenPath, target.through);
                written = target.through == "-" ? "standard output" : target.through;
            }
            Say(io,
                "message hidden" + (written.empty() ? std::string() : " in " + written) + " ("
                    + io.formatSize(result.oldSize) + " bytes before, " + io.formatSize(result.newSize) + " bytes now)",
                name);
            if (result.otherLinks > 0)
                Say(io,
                    "note: " + std::to_string(result.otherLinks) + " other name"
                        + (result.otherLinks == 1 ? " (a hard link) still shows" : "s (hard links) still show")
                        + " the old picture",
                    written.empty() ? name : written);
        } catch (const CliError& e) {
            Say(io, e.what(), name);
            failure.Note(e.ExitCode());
        } catch (const std::exception& e) {
            Say(io, AsTheUserKnowsThem(e.what(), unnamed), name);
            failure.Note(kExitFailed);
        }
    }
    return failure.Code();
}

namespace {

// Tells a show that failed, naming the other mode when the picture carries a message for it.
int TellShowRefusal(Io& io, const ShowResult& result, const PictureInfo& info, bool privateKey, const std::string& name)
{
    const bool refusedAsEmptyOrLocked = result.outcome == Outcome::Refused
        && (result.message == Msg::NoMessage || result.message == Msg::BadPassword);
    if (refusedAsEmptyOrLocked && !privateKey && info.asymmetric) {
        Say(io, "the message was hidden for a key pair: add --private to read it with yours", name);
        return kExitNoMessage;
    }
    Say(io, Describe(result.outcome, result.message, result.reason), name);
    return ShowExitCode(result);
}

} // namespace

int ShowCommand(Io& io, const std::filesystem::path& keyFolder, const ShowOptions& options)
{
    const auto& pictures = options.pictures;
    CheckOneStandardInput(pictures, false, options.password);
    const bool toFile = !options.output.empty() && options.output != "-";
    if (toFile && std::filesystem::is_directory(options.output))
        throw CliError(kExitUsage, "-o names a file, not a folder: " + options.output);
    RefuseOutputThatIsAnInput(
        toFile ? options.output : "-", Inputs(pictures, options.password), InputDescriptors(options.password));
    if (toFile)
        RefuseExistingOutput(options.output, options.force);

    PasswordSource passwords(io, options.password.file, options.password.descriptor);
    ShowRequest base;
    ScopedWipe wipeBasePassword(base.password);
    base.keyFolder = keyFolder.string();
    // The engine asks for the key pair's password only once it knows the picture carries a
    // comment; an error raised while asking is kept and raised again here, not inside the engine.
    std::optional<CliError> askError;
    if (options.privateKey) {
        base.mode = CipherMode::Asymmetric;
        base.askKeyPairPassword = [&]() -> std::optional<std::string> {
            try {
                // The engine wipes the copy it is given.
                const std::string* password = passwords.Get("Password of your key pair: ");
                return password ? std::optional<std::string>(*password) : std::nullopt;
            } catch (const CliError& e) {
                askError = e;
                return std::nullopt;
            }
        };
    } else {
        const std::string* password = passwords.Get("Password: ");
        if (!password)
            throw CliError(kExitFailed, "cancelled");
        base.mode = CipherMode::Symmetric;
        base.password = *password;
    }

    const bool several = pictures.size() > 1;
    std::string collected;
    bool anyShown = false;
    bool atLineStart = true;
    FirstFailure failure;
    for (const auto& picture : pictures) {
        const std::string name = ShownName(picture);
        try {
            const PictureInput input(io, picture, PictureInput::Need::Comment);
            const PictureInfo info = Inspect(input.Path());
            if (!info.isJpeg)
                throw CliError(kExitFailed, "not a JPEG picture");
            // A message hidden with a password needs no key pair's password to say so.
            if (options.privateKey && info.hasMessage && !info.asymmetric)
                throw CliError(kExitNoMessage, "the message was hidden with a password: leave out --private");
            ShowRequest request = base;
            ScopedWipe wipePassword(request.password);
            request.picturePath = input.Path();
            askError.reset();
            const ShowResult result = Show(request);
            if (askError)
                throw *askError;
            if (!result.ok()) {
                failure.Note(TellShowRefusal(io, result, info, options.privateKey, name));
                continue;
            }
            std::string chunk;
            if (several) {
                if (!atLineStart)
                    chunk += '\n';
                chunk += "==> " + name + " <==\n";
            }
            chunk += options.raw ? result.text : WithLf(result.text);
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
            Say(io, e.what(), name);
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
    FirstFailure failure;
    for (const auto& picture : pictures) {
        try {
            const PictureInput input(io, picture, PictureInput::Need::Comment);
            const PictureInfo info = Inspect(input.Path());
            if (!info.isJpeg)
                throw CliError(kExitFailed, "not a JPEG picture");
            std::string what;
            if (info.strong)
                what = "message, symmetric, strong (with a password; only Lanternwick reads it)";
            else if (info.hasMessage)
                what
                    = info.asymmetric ? "message, asymmetric (for a key pair)" : "message, symmetric (with a password)";
            else
                what = info.commentBytes == 0 ? "no message (no comment)" : "no message (a comment that is not one)";
            io.out << ShownName(picture) << ": " << what << "; comment " << info.commentBytes << " bytes; "
                   << info.roomBytes << " bytes free\n"
                   << std::flush;
        } catch (const CliError& e) {
            Say(io, e.what(), ShownName(picture));
            failure.Note(e.ExitCode());
        } catch (const std::exception& e) {
            Say(io, e.what(), ShownName(picture));
            failure.Note(kExitFailed);
        }
        if (!io.out) {
            Say(io, "standard output: cannot be written");
            return kExitFailed;
        }
    }
    return failure.Code();
}

} // namespace lw::cli
