// keys list, add, delete, create and export over the key store of one key folder.
#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/PasswordSource.h"
#include "cli/Support.h"
#include "core/base/CodePage.h"
#include "core/keys/KeyFingerprint.h"
#include "core/keys/KeyStore.h"
#include "core/keys/SealedText.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>

namespace lw::cli {
namespace {

// Tells a key outcome on standard error; returns its exit code.
int Tell(Io& io, const KeyOutcome& outcome, std::string_view file = {}, std::string_view detail = {})
{
    if (outcome.kind == KeyOutcome::Kind::Failed) {
        Say(io, outcome.reason, file);
        return kExitFailed;
    }
    Say(io, Plain(outcome.message) + std::string(detail), file);
    return outcome.ok() ? kExitOk : kExitFailed;
}

std::vector<KeyRecord> ReadRecords(const TKeyStore& store)
{
    try {
        return store.ReadRecords();
    } catch (const std::exception& e) {
        throw CliError(kExitFailed, e.what());
    }
}

} // namespace

int KeysListCommand(Io& io, const std::filesystem::path& keyFolder)
{
    const std::vector<KeyRecord> records = ReadRecords(TKeyStore(keyFolder));
    // The fingerprint tells apart two keys under the same name and address.
    for (size_t i = 0; i < records.size(); ++i)
        io.out << (i + 1) << '\t' << FromCodePage(records[i].name) << '\t' << FromCodePage(records[i].email) << '\t'
               << KeyFingerprint(records[i].publicKey) << '\n';
    io.out << std::flush;
    if (!io.out)
        throw CliError(kExitFailed, "standard output: cannot be written");
    return kExitOk;
}

int KeysAddCommand(Io& io, const std::filesystem::path& keyFolder, const std::vector<std::string>& files)
{
    EnsureFolder(keyFolder);
    TKeyStore store(keyFolder);
    const bool several = files.size() > 1;
    FirstFailure failure;
    for (const auto& file : files) {
        const std::string name = several ? (file == "-" ? "standard input" : file) : std::string();
        try {
            std::optional<Spool> spool;
            std::string path = file;
            if (file == "-") {
                spool.emplace();
                // The core reads no larger key file either; a stream without end stops here.
                if (!spool->Take(io.in, kMaxSealedFileBytes))
                    throw CliError(kExitFailed,
                        "larger than a public key file can be (" + io.formatSize(kMaxSealedFileBytes)
                            + " bytes at most)");
                path = spool->Path();
            }
            failure.Note(Tell(io, store.AddPublicKeyFile(path), name));
        } catch (const CliError& e) {
            Say(io, e.what(), file == "-" ? "standard input" : name);
            failure.Note(e.ExitCode());
        }
    }
    return failure.Code();
}

int KeysDeleteCommand(Io& io, const std::filesystem::path& keyFolder, const std::string& recipient)
{
    TKeyStore store(keyFolder);
    const std::vector<KeyRecord> records = ReadRecords(store);
    // The record chosen, not its position: another command may change the list meanwhile.
    const KeyOutcome outcome = store.DeleteRecord(records[FindRecipient(records, recipient)]);
    // Deleting is silent when it works, as in the key window.
    return outcome.ok() ? kExitOk : Tell(io, outcome);
}

int KeysCreateCommand(Io& io, const std::filesystem::path& keyFolder, const CreateKeyOptions& options)
{
    TKeyStore store(keyFolder);
    if (store.HasKeyPair() && !options.replace)
        throw CliError(kExitFailed,
            "a key pair already exists in " + keyFolder.string()
                + "; messages hidden for it could never be read again once it is replaced "
                  "(give --replace to replace it anyway)");
    PasswordSource passwords(io, options.password.file, options.password.descriptor);
    const std::string* password = passwords.Get("Password of the new key pair: ", true);
    if (!password)
        throw CliError(kExitFailed, "cancelled");
    WarnGuessablePassword(io, *password, GuessRoad::KeyPair, { options.name, options.email });
    EnsureFolder(keyFolder);
    const auto [date, time] = io.localDateTime();
    // Asked again under the key folder's lock: another command may have made a pair since.
    return Tell(io, store.CreateKeyPair(options.name, options.email, *password, date, time, options.replace));
}

int KeysExportCommand(Io& io, const std::filesystem::path& keyFolder, const std::string& file, bool force)
{
    TKeyStore store(keyFolder);
    if (file != "-") {
        // The name the key store writes: ".pkey" is appended unless the name ends in it, in
        // any letter case.
        const std::string extension = std::filesystem::path(file).extension().string();
        const bool isPkey = extension.size() == 5
            && std::equal(extension.begin(), extension.end(), ".PKEY",
                [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
        RefuseExistingOutput(isPkey ? file : file + ".pkey", force);
    }
    if (file == "-") {
        ScratchFolder scratch;
        std::string written;
        const KeyOutcome outcome = store.ExportPublicKey(scratch.File("key.pkey"), &written);
        if (!outcome.ok())
            return Tell(io, outcome);
        WriteOutputFile(io, "-", ReadInputFile(io, written.empty() ? scratch.File("key.pkey") : written));
        return kExitOk;
    }
    std::string written;
    const KeyOutcome outcome = store.ExportPublicKey(file, &written);
    return Tell(io, outcome, {}, outcome.ok() && !written.empty() ? ": " + written : std::string());
}

} // namespace lw::cli
