// Key subcommands and the asymmetric mode end to end, with two key folders: Alice creates her
// pair and exports it; Bob adds it and hides a message for her; Alice shows it.
#include "CliTestSupport.h"
#include "core/app/Engine.h"
#include "core/keys/KeyFingerprint.h"
#include "core/keys/KeyStore.h"
#include "core/keys/SealedText.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lw::test {
namespace {

using ::testing::HasSubstr;

// Alice's key-pair password. SetUp writes it to a file, and the tests below also pass it on
// descriptor 3 or return it from the engine's password callback. Some tests reuse it as a plain
// symmetric password or for other key folders.
constexpr const char* kAlicePassword = "alice's own pass phrase";

// Each test starts after SetUp has made Alice's pair in her folder, exported its public key and
// added that key to Bob's folder. Bob's list therefore holds one record, Alice's, at index 0, and
// Bob has no pair of his own.
class CliKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_ENGINE();
        LW_REQUIRE_KEY_STORE();
        alice = dir.File("alice");
        bob = dir.File("bob");
        alicePassword = WritePasswordFile(dir, kAlicePassword, "alice-password.txt");
        // A successful create reports on standard error alone, as one fixed line.
        const CommandResult created = Cli({ "--home", alice, "keys", "create", "--name", "Alice", "--email",
            "alice@example.org", "--password-file", alicePassword });
        ASSERT_EQ(created.exitCode, 0) << created.err;
        EXPECT_EQ(created.err, "lanternwick-cli: your key pair is created\n");
        // The export name is typed without an extension and the program appends .pkey, so
        // "alice-public" becomes "alice-public.pkey", as the expected report shows.
        alicePkey = dir.File("alice-public.pkey");
        const CommandResult exported = Cli({ "--home", alice, "keys", "export", dir.File("alice-public") });
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        EXPECT_EQ(exported.err, "lanternwick-cli: public key exported: " + alicePkey + "\n");
        // --home is placed after the key file here, so the option is accepted after the
        // subcommand's operand.
        const CommandResult added = Cli({ "keys", "add", alicePkey, "--home", bob });
        ASSERT_EQ(added.exitCode, 0) << added.err;
        EXPECT_EQ(added.err, "lanternwick-cli: public key added to the key list\n");
    }

    // Path of the public key file inside Alice's folder, as the store derives it, so tests can
    // compare what export writes with what is stored.
    std::string AliceKeyFile() const { return TKeyStore(alice).PublicKeyPath().string(); }

    // One temporary folder holds both key folders, the password files and every picture copy.
    TempDir dir;
    std::string alice, bob, alicePassword, alicePkey;
};

TEST_F(CliKeys, MessageForAliceIsReadOnlyWithHerKeyPairAndPassword)
{
    // The copy is the fixture that other tests treat as having no comment; the hide below is the
    // first to write one.
    const std::string picture = CopyFixture(dir, "baseline.jpg");
    const std::string message = "For Alice only: caf\u00E9 \u4E2D\u6587\n";
    // No password is needed to hide for a recipient: no terminal and no option, and it works.
    const CommandResult hidden = Cli({ "--home", bob, "hide", picture, "--to", "ALICE@example.org" }, message);
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err;
    // 3464 is the size of baseline.jpg before hiding, the same figure the symmetric round trip
    // expects.
    EXPECT_THAT(hidden.err, HasSubstr(": message hidden (3464 bytes before, "));
    // info names the mode without any key folder or password.
    EXPECT_THAT(Cli({ "info", picture }).out, HasSubstr(": message, asymmetric"));

    // CliWithFd3 hands the password over on descriptor 3, leaving standard input unused.
    const CommandResult shown
        = CliWithFd3(dir, { "--home", alice, "show", "--private", picture, "--password-fd", "3" }, kAlicePassword);
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out, message);
    // A successful show prints the message only, with nothing on standard error.
    EXPECT_EQ(shown.err, "");

    const std::string wrong = WritePasswordFile(dir, "not alice's password", "wrong.txt");
    const std::string bobsOwn = WritePasswordFile(dir, "bob has no key pair", "bob.txt");
    // One refused show: its arguments, the exit code it must end with, and text that must appear
    // in its single error line.
    struct Attempt {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    // Exit codes seen here: 4 for a wrong password, 3 for no message or the other mode, 1 when Bob
    // has no private key, and 2 when no password source is given, whose message names
    // --password-fd N.
    const std::vector<Attempt> attempts {
        { { "--home", alice, "show", "--private", picture, "--password-file", wrong }, 4,
            picture + ": wrong password\n" },
        // The other mode is named instead of a missing message.
        { { "--home", alice, "show", picture, "--password-file", alicePassword }, 3,
            picture + ": the message was hidden for a key pair: add --private to read it with yours\n" },
        { { "--home", bob, "show", "--private", picture, "--password-file", bobsOwn }, 1,
            "your private key is missing or damaged; create a new key pair (keys create)\n" },
        // The key pair's password is asked only once the picture is known to carry a comment.
        { { "--home", alice, "show", "--private", picture }, 2, "--password-fd N" },
        { { "--home", alice, "show", "--private", FixturePath("baseline.jpg") }, 3,
            FixturePath("baseline.jpg") + ": no hidden message\n" },
    };
    // Every refusal must leave standard output empty and write exactly one line to standard error.
    for (const Attempt& a : attempts) {
        const CommandResult r = Cli(a.args);
        EXPECT_EQ(r.exitCode, a.exitCode) << a.message;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(IsOneLine(r.err));
        EXPECT_THAT(r.err, HasSubstr(a.message));
    }

    // A symmetric picture shown with the key pair: the other mode is named, and no password asked.
    const std::string symmetric = CopyFixture(dir, "grayscale.jpg");
    // This hide has no --home and no --to, so the picture carries a symmetric message made with
    // Alice's text as a plain password.
    ASSERT_EQ(Cli({ "hide", symmetric, "-m", "x", "--password-file", alicePassword }).exitCode, 0);
    // No password option is given, yet the result is the mode message with exit 3, so the mode is
    // checked before any password is needed.
    const CommandResult otherMode = Cli({ "--home", alice, "show", "--private", symmetric });
    EXPECT_EQ(otherMode.exitCode, 3);
    EXPECT_EQ(otherMode.err,
        "lanternwick-cli: " + symmetric + ": the message was hidden with a password: leave out --private\n");
}

TEST_F(CliKeys, ListAddDeleteAndRecipientChoice)
{
    // Each list line holds the index counted from 1, the name, the address and the key's
    // fingerprint, separated by tabs.
    const CommandResult listed = Cli({ "--home", bob, "keys", "list" });
    EXPECT_EQ(listed.exitCode, 0);
    // The expected fingerprint comes from the record read straight from Bob's store, not from the
    // program's output.
    const std::string aliceKey = TKeyStore(bob).Records().at(0).publicKey;
    EXPECT_EQ(listed.out, "1\tAlice\talice@example.org\t" + KeyFingerprint(aliceKey) + "\n");

    const std::string archive = TKeyStore(bob).ArchivePath().string();
    // Snapshot of the archive, so the failed adds below can be shown to leave it byte for byte as
    // it was.
    const std::string archived = ReadFileBytes(archive);
    // Adding a key that is already listed is refused with exit 1, even when it comes from the same
    // file.
    const CommandResult again = Cli({ "--home", bob, "keys", "add", alicePkey });
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, "lanternwick-cli: this public key is already in the key list\n");
    // One key file from standard input, one already there, one missing: each named, the first failure's code.
    const CommandResult several
        = Cli({ "--home", bob, "keys", "add", "-", alicePkey, dir.File("none.pkey") }, ReadFileBytes(alicePkey));
    EXPECT_EQ(several.exitCode, 1);
    EXPECT_THAT(several.err,
        HasSubstr(
            "lanternwick-cli: standard input: this public key is already in the key list\nlanternwick-cli: " + alicePkey
            + ": this public key is already in the key list\nlanternwick-cli: " + dir.File("none.pkey") + ": "));
    // None of the three failures wrote to the archive.
    EXPECT_EQ(ReadFileBytes(archive), archived);

    const std::string picture = CopyFixture(dir, "baseline.jpg");
    // The list has one record, so "2" is out of range and "0" is below the first index. "Carol"
    // names nobody, and lowercase "alice" is refused although the address above matched in
    // capitals.
    for (const std::string unknown : { "2", "0", "Carol", "alice" }) {
        const CommandResult r = Cli({ "--home", bob, "hide", picture, "-m", "x", "--to", unknown });
        EXPECT_EQ(r.exitCode, 1) << unknown;
        EXPECT_TRUE(IsOneLine(r.err)) << unknown;
    }
    // The refused hides left the picture identical to the fixture.
    EXPECT_EQ(ReadFileBytes(picture), ReadFileBytes(FixturePath("baseline.jpg")));
    // The record is chosen once by index and once by name. The second hide, on a picture that now
    // carries a message, passes --replace.
    EXPECT_EQ(Cli({ "--home", bob, "hide", picture, "-m", "x", "--to", "1" }).exitCode, 0);
    EXPECT_EQ(Cli({ "--home", bob, "hide", picture, "-m", "x", "--to", "Alice", "--replace" }).exitCode, 0);

    // Deleting an unknown name fails with exit 1 and leaves Alice's record in place for the delete
    // by index that follows.
    EXPECT_EQ(Cli({ "--home", bob, "keys", "delete", "Carol" }).exitCode, 1);
    const CommandResult deleted = Cli({ "--home", bob, "keys", "delete", "1" });
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
    // A successful delete is silent.
    EXPECT_EQ(deleted.err, "");
    EXPECT_FALSE(std::filesystem::exists(archive)) << "deleting the last key deletes the archive";
    EXPECT_EQ(Cli({ "--home", bob, "keys", "list" }).out, "");
    // With the list now empty, index 1 no longer exists, so the same delete fails.
    EXPECT_EQ(Cli({ "--home", bob, "keys", "delete", "1" }).exitCode, 1);
}

TEST_F(CliKeys, LookAlikeKeysAreListedWithTheirFingerprints)
{
    // Alice's new key pair, under the same name and address as her old one.
    const std::string renewed = dir.File("alice-renewed");
    // A second folder for Alice makes a fresh pair with the same name and address, but a different
    // key.
    ASSERT_EQ(Cli({ "--home", renewed, "keys", "create", "--name", "Alice", "--email", "alice@example.org",
                      "--password-file", alicePassword })
                  .exitCode,
        0);
    ASSERT_EQ(Cli({ "--home", renewed, "keys", "export", dir.File("alice-new") }).exitCode, 0);
    // The add is accepted although name and address equal a listed record, so duplicates are
    // judged by the key, not by who it names.
    ASSERT_EQ(Cli({ "--home", bob, "keys", "add", dir.File("alice-new.pkey") }).exitCode, 0);

    const auto records = TKeyStore(bob).Records();
    // Records keep the order they were added in: the old key first, the renewed one second.
    ASSERT_EQ(records.size(), 2u);
    const std::string oldPrint = KeyFingerprint(records[0].publicKey);
    const std::string newPrint = KeyFingerprint(records[1].publicKey);
    EXPECT_NE(oldPrint, newPrint);
    // The two lines differ only in index and fingerprint, which is what tells the look-alike keys
    // apart.
    EXPECT_EQ(Cli({ "--home", bob, "keys", "list" }).out,
        "1\tAlice\talice@example.org\t" + oldPrint + "\n2\tAlice\talice@example.org\t" + newPrint + "\n");
}

TEST_F(CliKeys, CreateRefusesToReplaceAKeyPairUnlessAskedAndSaysWhy)
{
    // Alice's public key file before the refused create, to prove it was not rewritten.
    const std::string before = ReadFileBytes(AliceKeyFile());
    const CommandResult refused = Cli({ "--home", alice, "keys", "create", "--name", "Alice", "--email",
        "alice@example.org", "--password-file", alicePassword });
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(IsOneLine(refused.err));
    // The single refusal line warns with "never be read again" and names --replace as the way
    // through.
    EXPECT_THAT(refused.err, HasSubstr("never be read again"));
    EXPECT_THAT(refused.err, HasSubstr("--replace"));
    EXPECT_EQ(ReadFileBytes(AliceKeyFile()), before);

    // A fresh folder with no pair; the address has no "@", so it is refused before any pair
    // exists.
    const CommandResult badAddress = Cli({ "--home", dir.File("carol"), "keys", "create", "--name", "Carol", "--email",
        "carol.example.org", "--password-file", alicePassword });
    EXPECT_EQ(badAddress.exitCode, 1);
    EXPECT_EQ(badAddress.err, "lanternwick-cli: the e-mail address is not valid\n");
    // The password comes from standard input as "five5" plus a newline. That is five characters
    // once the line break is dropped, one short of six. The error being about the password shows
    // that "c@" passed the address check.
    const CommandResult shortPassword = Cli(
        { "--home", dir.File("carol"), "keys", "create", "--name", "Carol", "--email", "c@", "--password-file", "-" },
        "five5\n");
    EXPECT_EQ(shortPassword.exitCode, 1);
    EXPECT_EQ(shortPassword.err, "lanternwick-cli: the password must have at least 6 characters\n");
    // Neither refused create left a key pair in Carol's folder.
    EXPECT_FALSE(TKeyStore(dir.File("carol")).HasKeyPair());

    const CommandResult replaced = Cli({ "--home", alice, "keys", "create", "--replace", "--name", "Alice", "--email",
        "alice@example.org", "--password-file", alicePassword });
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    // --replace makes a new pair rather than rewriting the old one, so the stored public key
    // changes.
    EXPECT_NE(ReadFileBytes(AliceKeyFile()), before) << "a new pair, not the old one again";
}

TEST_F(CliKeys, ExportIsAByteCopyOfThePublicKeyFile)
{
    // The exported file equals the stored public key byte for byte.
    EXPECT_EQ(ReadFileBytes(alicePkey), ReadFileBytes(AliceKeyFile()));
    // The modification times match too, so export copies the file's time along with its bytes.
    EXPECT_EQ(std::filesystem::last_write_time(alicePkey), std::filesystem::last_write_time(AliceKeyFile()));
    // "-" sends the key to standard output with nothing on standard error, which is how the
    // interrupted-replacement test reads it back.
    const CommandResult toOutput = Cli({ "--home", alice, "keys", "export", "-" });
    EXPECT_EQ(toOutput.exitCode, 0) << toOutput.err;
    EXPECT_EQ(toOutput.out, ReadFileBytes(AliceKeyFile()));
    EXPECT_EQ(toOutput.err, "");
    // A name ending in upper-case .PKEY is taken as already having the extension, and the file is
    // written under the typed name.
    EXPECT_EQ(Cli({ "--home", alice, "keys", "export", dir.File("Alice.PKEY") }).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.File("Alice.PKEY")));

    // Bob never made a pair, so export fails and writes no bob.pkey.
    const CommandResult noKey = Cli({ "--home", bob, "keys", "export", dir.File("bob") });
    EXPECT_EQ(noKey.exitCode, 1);
    EXPECT_EQ(noKey.err, "lanternwick-cli: you have no key pair (keys create makes one)\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("bob.pkey")));
}

// The key folder comes from LANTERNWICK_HOME, else the program's folder when it holds key
// files, else the XDG data folder, as for the desktop program.
TEST_F(CliKeys, KeyFolderFromTheEnvironmentOrTheProgramFolder)
{
    // Expected list output for Bob's folder, built from his one record.
    const std::string listed
        = "1\tAlice\talice@example.org\t" + KeyFingerprint(TKeyStore(bob).Records().at(0).publicKey) + "\n";
    const CommandResult fromHome
        = RunCommand({ "/usr/bin/env", "LANTERNWICK_HOME=" + bob, LW_CLI_PROGRAM, "keys", "list" });
    EXPECT_EQ(fromHome.out, listed);
    const std::string dataHome = dir.File("data");
    // env -u removes LANTERNWICK_HOME, so the XDG data folder is used, and the list is created at
    // XDG_DATA_HOME/Lanternwick/Keys.dat.
    const CommandResult added = RunCommand({ "/usr/bin/env", "-u", "LANTERNWICK_HOME", "XDG_DATA_HOME=" + dataHome,
        LW_CLI_PROGRAM, "keys", "add", alicePkey });
    EXPECT_EQ(added.exitCode, 0) << added.err;
    EXPECT_TRUE(std::filesystem::exists(dataHome + "/Lanternwick/Keys.dat"));

    // Portable use: a program whose own folder holds key files uses that folder.
    const std::string portable = dir.File("portable");
    std::filesystem::create_directory(portable);
    // The program and Bob's archive are copied into one folder, and XDG_DATA_HOME points at an
    // empty path, so a matching list can only come from the program's own folder.
    std::filesystem::copy_file(LW_CLI_PROGRAM, portable + "/lanternwick-cli");
    std::filesystem::copy_file(TKeyStore(bob).ArchivePath(), portable + "/Keys.dat");
    const CommandResult fromProgramFolder = RunCommand({ "/usr/bin/env", "-u", "LANTERNWICK_HOME",
        "XDG_DATA_HOME=" + dir.File("elsewhere"), portable + "/lanternwick-cli", "keys", "list" });
    EXPECT_EQ(fromProgramFolder.out, listed) << fromProgramFolder.err;
}

// Pictures cross between the terminal program and the engine as the desktop program calls
// it, on the same key folders.
TEST_F(CliKeys, AsymmetricPicturesCrossBothWays)
{
    // The message carries CR LF, the line break the desktop program uses.
    const std::string message = "crossing\r\nover";
    const std::string byCli = CopyFixture(dir, "restart.jpg", "by-cli.jpg");
    ASSERT_EQ(Cli({ "--home", bob, "hide", byCli, "-m", message, "--to", "Alice" }).exitCode, 0);
    ShowRequest show;
    show.picturePath = byCli;
    show.mode = CipherMode::Asymmetric;
    show.keyFolder = alice;
    // The engine asks for the key-pair password through this callback instead of a descriptor or
    // file.
    show.askKeyPairPassword = [] { return std::optional<std::string>(kAlicePassword); };
    const ShowResult shown = Show(show);
    ASSERT_TRUE(shown.ok()) << shown.reason;
    // The engine gives back the CR LF text unchanged.
    EXPECT_EQ(shown.text, message);

    HideRequest hide;
    hide.picturePath = CopyFixture(dir, "restart.jpg", "by-engine.jpg");
    hide.message = message;
    hide.mode = CipherMode::Asymmetric;
    // The recipient is the record Bob's store holds for Alice, as the desktop program would pass
    // it.
    hide.recipient = TKeyStore(bob).Records().at(0);
    const HideResult hidden = Hide(hide);
    ASSERT_TRUE(hidden.ok()) << hidden.reason;
    const CommandResult r
        = Cli({ "--home", alice, "show", "--private", hide.picturePath, "--password-file", alicePassword });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The terminal program prints CR LF as LF, so the same text comes out as "crossing\nover".
    EXPECT_EQ(r.out, "crossing\nover");
}

// A key file that names someone, as an owner's key pair writes one.
std::string WritePkey(const TempDir& dir, const std::string& name, const std::string& key)
{
    // The key file is written inside the temporary folder, named after the person.
    const std::string path = dir.File(name + ".pkey");
    SealTextToFile(path, name + "\r\n" + name + "@example.org\r\n" + key);
    return path;
}

TEST_F(CliKeys, AnArchiveThatCannotBeReadIsListedAsSuchAndNeverChanged)
{
    const std::string archive = TKeyStore(bob).ArchivePath().string();
    std::string damaged = ReadFileBytes(archive);
    // The change sits in the middle of the archive, so it lands in the stored data rather than at
    // its edges.
    damaged[damaged.size() / 2] = 'G'; // one digit that is not hexadecimal
    WriteFileBytes(archive, damaged);
    // A valid key file for Carol, so any refusal below can only come from the damaged list.
    const std::string carol = WritePkey(dir, "Carol", "C0FFEE");

    const CommandResult listed = Cli({ "--home", bob, "keys", "list" });
    // list fails with exit 1, prints no records, and names the archive path and its state.
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_EQ(listed.out, "");
    EXPECT_THAT(listed.err, HasSubstr(archive));
    EXPECT_THAT(listed.err, HasSubstr("damaged or not a key list"));

    const std::string refusal
        = "the key list (Keys.dat) is damaged and cannot be read; it is left as it is, and no key "
          "can be added or deleted\n";
    const CommandResult added = Cli({ "--home", bob, "keys", "add", carol });
    EXPECT_EQ(added.exitCode, 1);
    EXPECT_EQ(added.err, "lanternwick-cli: " + refusal);
    // With a file and standard input both given, each is refused; the standard input one is
    // reported under that name.
    const CommandResult fromInput = Cli({ "--home", bob, "keys", "add", carol, "-" }, ReadFileBytes(carol));
    EXPECT_EQ(fromInput.exitCode, 1);
    EXPECT_THAT(fromInput.err, HasSubstr("lanternwick-cli: standard input: " + refusal));
    // Deleting by index and by name is refused in the same way.
    for (const std::string chosen : { "1", "Alice" }) {
        const CommandResult deleted = Cli({ "--home", bob, "keys", "delete", chosen });
        EXPECT_EQ(deleted.exitCode, 1) << chosen;
        EXPECT_THAT(deleted.err, HasSubstr("damaged or not a key list")) << chosen;
    }
    // hide for a recipient reads the same list and also refuses, leaving the damaged archive as
    // the one source of the failure.
    const CommandResult hidden
        = Cli({ "--home", bob, "hide", CopyFixture(dir, "baseline.jpg"), "-m", "x", "--to", "Alice" });
    EXPECT_EQ(hidden.exitCode, 1);
    EXPECT_THAT(hidden.err, HasSubstr("damaged or not a key list"));
    // After every refused command, the archive is still the damaged bytes written above.
    EXPECT_TRUE(ReadFileBytes(archive) == damaged);
}

TEST_F(CliKeys, AFileThatIsNoPublicKeyIsNamedSo)
{
    const std::string archive = TKeyStore(bob).ArchivePath().string();
    const std::string before = ReadFileBytes(archive);
    // An empty file and a file of plain text, both named .pkey, to show the extension alone does
    // not make a key.
    WriteFileBytes(dir.File("empty.pkey"), "");
    WriteFileBytes(dir.File("garbage.pkey"), "3F3F not a key at all");
    // A JPEG fixture is the third case, a real file whose content is not a key.
    for (const std::string& file : { dir.File("empty.pkey"), dir.File("garbage.pkey"), FixturePath("baseline.jpg") }) {
        const CommandResult r = Cli({ "--home", bob, "keys", "add", file });
        EXPECT_EQ(r.exitCode, 1) << file;
        EXPECT_EQ(r.err, "lanternwick-cli: not a public key file\n") << file;
    }
    // Empty standard input is refused like the empty file, and the second operand is still tried
    // and reported.
    const CommandResult several = Cli({ "--home", bob, "keys", "add", "-", dir.File("garbage.pkey") }, "");
    EXPECT_EQ(several.exitCode, 1);
    EXPECT_EQ(several.err,
        "lanternwick-cli: standard input: not a public key file\nlanternwick-cli: " + dir.File("garbage.pkey")
            + ": not a public key file\n");
    // No refused file changed Bob's archive.
    EXPECT_EQ(ReadFileBytes(archive), before);
}

// Starts the program in the background with its output dropped.
pid_t StartCli(const std::vector<std::string>& args)
{
    // The child's standard input, output and error are opened on /dev/null, so the many children
    // started at once neither block on nor write into the test's own streams.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : { 0, 1, 2 })
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    std::vector<std::string> argv { LW_CLI_PROGRAM };
    argv.insert(argv.end(), args.begin(), args.end());
    // The raw pointers point into the strings of argv, which stay alive until posix_spawn returns;
    // the final nullptr ends the list as posix_spawn requires.
    std::vector<char*> raw;
    for (auto& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so raw[0] must be the program's full path. Passing environ
    // lets a variable set with setenv, such as LANTERNWICK_TEST_NO_RENAME_EXCHANGE, reach the
    // child.
    const int rc = ::posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Callers assert that the result is above 0, so -1 marks a spawn that failed.
    return rc == 0 ? pid : -1;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    // The wait is retried only when a signal interrupted it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // Returns the raw status word, to be read with WIFEXITED and WEXITSTATUS; a normal exit with
    // code 0 compares equal to 0.
    return status;
}

// Changes made at once are made one after the other: none is lost, and each says it was made.
TEST(CliKeysAtOnce, FortyAddsStartedTogetherLeaveFortyKeys)
{
    LW_REQUIRE_KEY_STORE();
    TempDir dir;
    const std::string home = dir.File("home");
    std::vector<std::string> names;
    std::vector<pid_t> children;
    // Forty distinct names, User100 to User139, so each must show up in the list on its own.
    for (int i = 0; i < 40; ++i)
        names.push_back("User" + std::to_string(100 + i));
    for (const auto& name : names)
        WritePkey(dir, name, "K" + name);
    for (const auto& name : names)
        children.push_back(StartCli({ "--home", home, "keys", "add", dir.File(name + ".pkey") }));
    for (const pid_t child : children) {
        ASSERT_GT(child, 0);
        const int status = WaitFor(child);
        // Every add must report success; none may fail on finding the list busy.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const CommandResult listed = Cli({ "--home", home, "keys", "list" });
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    std::vector<std::string> missing;
    for (const auto& name : names)
        if (listed.out.find("\t" + name + "\t") == std::string::npos)
            missing.push_back(name);
    EXPECT_THAT(missing, ::testing::IsEmpty());
    // Besides the listing, the store itself must hold exactly forty records.
    EXPECT_EQ(TKeyStore(home).ReadRecords().size(), 40u);
}

// Creations started together without --replace: one pair is made, and every other command
// says it was not written; the pair is the one its command reported.
TEST(CliKeysAtOnce, CreationsStartedTogetherMakeOnePair)
{
    LW_REQUIRE_KEY_STORE();
    TempDir dir;
    const std::string home = dir.File("home");
    std::vector<pid_t> children;
    for (int i = 0; i < 6; ++i) {
        // Each process gets its own password file and its own owner name, "Owner i", so the
        // surviving pair tells which command wrote it.
        const std::string password
            = WritePasswordFile(dir, "password number " + std::to_string(i), "p" + std::to_string(i));
        children.push_back(StartCli({ "--home", home, "keys", "create", "--name", "Owner " + std::to_string(i),
            "--email", "o@example.org", "--password-file", password }));
    }
    std::vector<int> made;
    for (size_t i = 0; i < children.size(); ++i) {
        ASSERT_GT(children[i], 0);
        const int status = WaitFor(children[i]);
        ASSERT_TRUE(WIFEXITED(status));
        // The index of each child that exited 0 is recorded; every other child must exit 1, the
        // code for a refused create.
        if (WEXITSTATUS(status) == 0)
            made.push_back(int(i));
        else
            EXPECT_EQ(WEXITSTATUS(status), 1);
    }
    ASSERT_EQ(made.size(), 1u);
    // The first line of Alice's unsealed secret key file is the owner name, so the pair on disk
    // must belong to the one command that reported success.
    const auto seed = SplitLines(*UnsealFile(TKeyStore(home).SecretKeyPath().string()));
    EXPECT_EQ(LineAt(seed, 0), "Owner " + std::to_string(made[0]));
}

// A replacement of the key pair interrupted at any moment, by kill -9 or by Ctrl-C, leaves a
// pair that works: a picture hidden for the exported public key shows with the pair's own
// password, the old one or the new one. The same where folders cannot be swapped in one step.
TEST_F(CliKeys, AnInterruptedReplacementOfTheKeyPairLeavesAPairThatWorks)
{
    // The new password differs from Alice's, so a show with each one tells which pair is in place.
    const std::string newPassword = WritePasswordFile(dir, "the new pair's password", "new-password.txt");
    const std::vector<std::string> create { "--home", alice, "keys", "create", "--replace", "--name", "Alice",
        "--email", "alice@example.org", "--password-file", newPassword };
    const std::string picture = dir.File("for-alice.jpg");
    // Succeeds when the exported public key and the stored pair belong together. It hides for the
    // exported key through the engine, then tries the old and the new password, and passes if
    // either one shows the message back.
    const auto pairWorks = [&]() -> ::testing::AssertionResult {
        const CommandResult exported = Cli({ "--home", alice, "keys", "export", "-" });
        if (exported.exitCode != 0)
            return ::testing::AssertionFailure() << "export: " << exported.err;
        const auto lines = SplitLines(UnsealText(exported.out));
        // The picture is rewritten from the fixture on every call, which overwrite_existing
        // allows, since the check runs after each interruption.
        std::filesystem::copy_file(
            FixturePath("baseline.jpg"), picture, std::filesystem::copy_options::overwrite_existing);
        HideRequest hide;
        hide.picturePath = picture;
        hide.message = "only for the pair";
        hide.mode = CipherMode::Asymmetric;
        hide.recipient = KeyRecord { LineAt(lines, 0), LineAt(lines, 1), LineAt(lines, 2) };
        const HideResult hidden = Hide(hide);
        if (!hidden.ok())
            return ::testing::AssertionFailure() << "hide: " << hidden.reason;
        for (const std::string& password : { std::string(kAlicePassword), std::string("the new pair's password") }) {
            ShowRequest show;
            show.picturePath = picture;
            show.mode = CipherMode::Asymmetric;
            show.keyFolder = alice;
            show.askKeyPairPassword = [password] { return std::optional<std::string>(password); };
            if (const ShowResult shown = Show(show); shown.ok() && shown.text == hide.message)
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "neither password shows the picture";
    };

    // How long one whole replacement takes here, to spread the interruptions over it.
    const auto start = std::chrono::steady_clock::now();
    const pid_t timed = StartCli(create);
    ASSERT_GT(timed, 0);
    ASSERT_EQ(WaitFor(timed), 0);
    const auto whole = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(pairWorks());

    // Interruptions fall at whole times (i + 1) / 12. i = 0 kills after one twelfth of a full run,
    // and i = 11 kills at about the time a run would end.
    constexpr int kPoints = 12;
    for (const bool exchange : { true, false }) {
        // In the second pass the variable is set in this process, and StartCli passes environ, so
        // every child takes the two-renames path named in the trace.
        if (!exchange)
            ::setenv("LANTERNWICK_TEST_NO_RENAME_EXCHANGE", "1", 1);
        for (const int signal : { SIGKILL, SIGINT }) {
            for (int i = 0; i < kPoints; ++i) {
                SCOPED_TRACE(std::string(exchange ? "folder swap, " : "two renames, ") + strsignal(signal) + ", point "
                    + std::to_string(i));
                const pid_t child = StartCli(create);
                ASSERT_GT(child, 0);
                std::this_thread::sleep_for(whole * (i + 1) / kPoints);
                ::kill(child, signal);
                // The killed child is reaped before the check. Its status is ignored, since it may
                // have died or may already have finished.
                WaitFor(child);
                EXPECT_TRUE(pairWorks());
            }
        }
        ::unsetenv("LANTERNWICK_TEST_NO_RENAME_EXCHANGE");
    }
    // Once the pair has been used, nothing is left beside it.
    std::vector<std::string> names;
    // Only names are compared, sorted so the order the directory is read in does not matter.
    // Exactly Keys.lock and Personal Keys must remain.
    for (const auto& entry : std::filesystem::directory_iterator(alice))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "Keys.lock", "Personal Keys" }));
}

} // namespace
} // namespace lw::test
