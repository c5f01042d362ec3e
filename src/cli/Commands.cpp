/*
 * Builds the command tree with CLI11, binding every option to a field of the option structs or to
 * a local: hide, show, info, and keys with list, add, delete, create and export. After parsing, it
 * turns the hidden --strong-limits text into numbers and dispatches to the one chosen command
 * function. Parse errors, CliError and other exceptions each become a line on standard error and
 * an exit code. Standard output is flushed at the end, and a write failure turns a success into
 * exit code 1.
 */
#include "cli/Commands.h"

#include "cli/CliError.h"
#include "cli/Support.h"
#include "core/base/Messages.h"
#include "core/base/Version.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <ostream>
#include <utility>

namespace lw::cli {
namespace {

// Printed under the main help; its codes must match the ExitCode values in CliIo.h.
constexpr const char* kFooter
    = "Exit codes: 0 success; 1 refused or failed (bad input, unreadable or unwritable file, an "
      "earlier message or an existing output without --replace or --force); "
      "2 usage error, a password is needed and there is no terminal to ask it, or a picture "
      "would go to a terminal; "
      "3 no message in the picture; 4 bad password. With several files the command goes on "
      "with the next one and exits with the first failure's code.\n"
      "Passwords never come from the command line or the environment: they are asked at the "
      "terminal without echo (twice for a new one), or read with --password-file FILE (- for "
      "standard input) or --password-fd N. A file name - means standard input or standard output.";

// Returns both options so that a caller can add exclusions of its own, as hide does against --to.
std::pair<CLI::Option*, CLI::Option*> AddPasswordOptions(
    CLI::App* command, PasswordOptions& options, const std::string& whose)
{
    CLI::Option* file = command->add_option("--password-file", options.file,
        "Read " + whose
            + " from FILE (- for standard input); one final line "
              "break is not part of it");
    file->type_name("FILE");
    CLI::Option* descriptor = command->add_option(
        "--password-fd", options.descriptor, "Read " + whose + " from the open file descriptor N, up to its end");
    // NonNegativeNumber rejects a negative descriptor at parse time.
    descriptor->type_name("N")->check(CLI::NonNegativeNumber);
    // Giving both sources of the password is a parse error, which ends in exit code 2.
    file->excludes(descriptor);
    return { file, descriptor };
}

} // namespace

int Run(const std::vector<std::string>& args, Io& io)
{
    CLI::App app("Hides a text in the comment of JPEG pictures (compressed, encrypted, written as "
                 "hexadecimal text) and shows it again; manages the keys of asymmetric mode.",
        "lanternwick-cli");
    app.footer(kFooter);
    app.set_version_flag("--version", std::string("lanternwick-cli ") + lw::kVersion);
    // Exactly one top-level subcommand must be given.
    app.require_subcommand(1);
    // fallthrough lets options of the main program, such as --home, also appear after the
    // subcommand's name.
    app.fallthrough();
    std::string home;
    app.add_option("--home", home,
           "Key folder (default: $LANTERNWICK_HOME; else the program's folder when it holds "
           "key files; else $XDG_DATA_HOME/Lanternwick, i.e. ~/.local/share/Lanternwick)")
        ->type_name("DIR");

    HideOptions hide;
    CLI::App* hideCommand = app.add_subcommand(
        "hide", "Hide a message in pictures, with a password (symmetric) or for a recipient (--to)");
    hideCommand->add_option("PICTURE", hide.pictures, "JPEG pictures (- reads one from standard input)")
        ->type_name("FILE")
        ->required();
    hideCommand
        ->add_option("-o,--output", hide.output,
            "Destination name (\".jpg\" is appended unless it ends in .jpg; - for "
            "standard output); with several pictures an existing folder. "
            "Without it the pictures are rewritten in place")
        ->type_name("NAME");
    CLI::Option* text = hideCommand->add_option("-m,--message", hide.text, "The message (UTF-8)");
    text->type_name("TEXT");
    CLI::Option* messageFile = hideCommand->add_option("-f,--message-file", hide.messageFile,
        "Read the message from FILE (UTF-8, kept exactly; - for standard input)");
    messageFile->type_name("FILE");
    text->excludes(messageFile);
    CLI::Option* recipient = hideCommand->add_option(
        "--to", hide.recipient, "Hide for a recipient of the key list: name, e-mail address or number in keys list");
    recipient->type_name("RECIPIENT");
    hideCommand->add_flag("--raw", hide.raw,
        "Store the message's line breaks exactly; without it they are stored as CR LF, as the "
        "desktop program stores them");
    CLI::Option* strong = hideCommand->add_flag("--strong", hide.strong,
        "Seal the message in the strong password form (Argon2id and XChaCha20-Poly1305), which only "
        "Lanternwick reads; a guess then costs about half a second instead of microseconds");
    // Tests write the strong form with the least work; a reader takes the limits from the picture.
    std::string strongLimits;
    // An empty group keeps the option out of the help.
    hideCommand->add_option("--strong-limits", strongLimits, "OPS,KIB")->group("");
    hideCommand->add_flag("--replace", hide.replace,
        "Rewrite in place a picture that already carries a message (that message is lost for ever)");
    hideCommand->add_flag("--force", hide.force, "Replace an existing file named by -o");
    auto [hidePasswordFile, hidePasswordFd] = AddPasswordOptions(hideCommand, hide.password, "the password");
    // With --to the password options and --strong are refused at parse time.
    recipient->excludes(hidePasswordFile);
    recipient->excludes(hidePasswordFd);
    recipient->excludes(strong);
    hideCommand->footer("Without -m or -f the message is read from standard input. A typed password is asked "
                        "twice. A picture that already carries a message is rewritten in place only with "
                        "--replace (-o naming the picture itself is the in-place rewrite), and an existing file "
                        "named by -o is replaced only with --force. An output that exists and is not a regular "
                        "file (a FIFO, a device, /dev/stdout) is written through, but never a terminal; an "
                        "output that is one of the other inputs is refused.");

    ShowOptions show;
    CLI::App* showCommand = app.add_subcommand("show", "Write the message hidden in pictures to standard output");
    showCommand->add_option("PICTURE", show.pictures, "JPEG pictures (- reads one from standard input)")
        ->type_name("FILE")
        ->required();
    showCommand->add_option("-o,--output", show.output, "Write to FILE instead of standard output")->type_name("FILE");
    showCommand->add_flag("--force", show.force, "Replace FILE when it exists");
    showCommand->add_flag(
        "--private", show.privateKey, "The message was hidden for your own key pair: its password is asked");
    showCommand->add_flag(
        "--raw", show.raw, "Keep the line breaks exactly as stored; without it CR LF line breaks are written as LF");
    AddPasswordOptions(showCommand, show.password, "the password (of the key pair with --private)");
    showCommand->footer("The message is written as UTF-8 with nothing added, its line breaks as LF (--raw "
                        "keeps them as stored). With several pictures each message follows a line "
                        "==> PICTURE <==.");

    std::vector<std::string> infoPictures;
    CLI::App* infoCommand = app.add_subcommand(
        "info", "Tell whether pictures carry a message, its mode, the comment's size and the room left");
    infoCommand->add_option("PICTURE", infoPictures, "JPEG pictures (- reads one from standard input)")
        ->type_name("FILE")
        ->required();

    CLI::App* keysCommand = app.add_subcommand("keys", "Manage the key list and your own key pair");
    // keys alone is a usage error: one of its own subcommands is needed.
    keysCommand->require_subcommand(1);
    CLI::App* listCommand = keysCommand->add_subcommand("list", "List the public keys: number, name, e-mail address");
    std::vector<std::string> addFiles;
    CLI::App* addCommand = keysCommand->add_subcommand("add", "Add public key files (.pkey) to the key list");
    addCommand->add_option("FILE", addFiles, "Public key files (- reads one from standard input)")
        ->type_name("")
        ->required();
    std::string deleteRecipient;
    CLI::App* deleteCommand = keysCommand->add_subcommand("delete", "Delete a public key from the key list");
    deleteCommand->add_option("RECIPIENT", deleteRecipient, "Name, e-mail address or number in keys list")
        ->type_name("")
        ->required();
    CreateKeyOptions create;
    CLI::App* createCommand = keysCommand->add_subcommand(
        "create", "Create your own key pair (the password is asked twice at the terminal)");
    createCommand->add_option("--name", create.name, "Your name")->required();
    createCommand->add_option("--email", create.email, "Your e-mail address")->type_name("ADDRESS")->required();
    createCommand->add_flag(
        "--replace", create.replace, "Replace an existing key pair (messages hidden for it can never be read again)");
    AddPasswordOptions(createCommand, create.password, "the password of the new key pair");
    std::string exportFile;
    CLI::App* exportCommand = keysCommand->add_subcommand(
        "export", "Copy your public key file for others (\".pkey\" is appended unless present)");
    exportCommand->add_option("FILE", exportFile, "Destination (- for standard output)")->type_name("")->required();
    bool exportForce = false;
    exportCommand->add_flag("--force", exportForce, "Replace the destination when it exists");

    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        // CLI11's vector form of parse takes the arguments from the back, which is why they are
        // passed reversed.
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // CLI11 calls a misspelt subcommand "A subcommand is required"; name the word instead.
        if (app.get_subcommands().empty()) {
            // The value after --home is skipped so a folder name is not reported; for "--home /k
            // shwo" the message names "shwo".
            for (size_t i = 0; i < args.size(); ++i) {
                if (args[i] == "--home") {
                    ++i;
                } else if (!args[i].starts_with('-')) {
                    Say(io, "unknown subcommand \"" + args[i] + "\": choose hide, show, info or keys (see --help)");
                    return kExitUsage;
                }
            }
        }
        // --help and --version end here too, with their text on standard output.
        if (e.get_exit_code() == 0) {
            // Help and version text go to standard output, and the program ends with success.
            app.exit(e, io.out, io.err);
            return kExitOk;
        }
        Say(io, std::string(e.what()) + " (see --help)");
        return kExitUsage;
    }

    // count() records whether -m was given, even with an empty value, which the value alone cannot
    // show.
    hide.hasText = text->count() > 0;
    if (!strongLimits.empty()) {
        unsigned ops = 0;
        unsigned kib = 0;
        char end = 0;
        // Exactly two conversions are needed: "1,8" gives 2, "1" gives 1, and "1,8x" gives 3
        // because of the trailing character, so only the first is accepted.
        if (std::sscanf(strongLimits.c_str(), "%u,%u%c", &ops, &kib, &end) != 2) {
            Say(io, "--strong-limits takes OPS,KIB");
            return kExitUsage;
        }
        hide.strongLimits = { ops, kib };
    }
    auto command = [&]() -> int {
        if (*infoCommand)
            return InfoCommand(io, infoPictures);
        // info needs no key folder, so it runs before the folder is resolved; resolving inside the
        // lambda keeps KeyFolder's exceptions inside the try below.
        const std::filesystem::path keyFolder = KeyFolder(io, home);
        if (*hideCommand)
            return HideCommand(io, keyFolder, hide);
        if (*showCommand)
            return ShowCommand(io, keyFolder, show);
        if (*listCommand)
            return KeysListCommand(io, keyFolder);
        if (*addCommand)
            return KeysAddCommand(io, keyFolder, addFiles);
        if (*deleteCommand)
            return KeysDeleteCommand(io, keyFolder, deleteRecipient);
        if (*createCommand)
            return KeysCreateCommand(io, keyFolder, create);
        if (*exportCommand)
            return KeysExportCommand(io, keyFolder, exportFile, exportForce);
        return kExitUsage;
    };
    int code = kExitUsage;
    try {
        code = command();
    } catch (const CliError& e) {
        Say(io, e.what());
        code = e.ExitCode();
    } catch (const std::exception& e) {
        Say(io, e.what());
        code = kExitFailed;
    }
    // Data that did not reach standard output (a full disk, /dev/full) is a failure, whatever
    // the command thought of its work.
    io.out.flush();
    // Only a success is overridden; a command that already failed keeps its own exit code.
    if (!io.out && code == kExitOk) {
        Say(io, "standard output: cannot be written");
        code = kExitFailed;
    }
    return code;
}

} // namespace lw::cli
