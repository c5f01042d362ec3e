#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/app/StrongSeal.h"
#include "core/base/Messages.h"
#include "core/keys/KeyStore.h"

namespace lw {

enum class CipherMode { Symmetric, Asymmetric };

// How HIDE or SHOW ended. Every refusal carries its message; Failed carries a reason.
enum class Outcome {
    Done,
    Refused,    // a check failed; message says which
    Cancelled,  // the user closed the password prompt
    Failed,     // unexpected failure: reason says what and why; nothing half-written
};

constexpr int kMaxMessageCharacters = 30000;
constexpr int kMinPasswordCharacters = 6;
constexpr int kMaxPasswordCharacters = 80;
// The largest picture HIDE rewrites: the window's file size is a signed 32-bit number.
constexpr int64_t kMaxPictureBytes = INT32_MAX;

// Runs a slow step (the strong form's key derivation) and returns when it is done, rethrowing
// what it threw. A window runs it off its own thread to stay responsive; empty runs it here.
using SlowStepRunner = std::function<void(const std::function<void()>& step)>;

struct HideRequest {
    std::string picturePath;  // the opened picture
    std::string destination;  // as typed; empty rewrites the picture in place
    // The destination is a program's own scratch file, used as given (no ".jpg" added).
    bool destinationAsGiven = false;
    std::string message;      // UTF-8, exactly as it is to be stored (the desktop passes CR LF)
    CipherMode mode = CipherMode::Symmetric;
    std::string password;     // UTF-8, symmetric mode
    // Asymmetric mode: the record the user chose. Its public key is used as given, so the
    // message can only ever be encrypted for the person the user saw.
    std::optional<KeyRecord> recipient;
    bool alreadyHidden = false;
    // Symmetric mode: seal the message in the strong form (StrongSeal.h) with these limits.
    // The password's 72-byte key limit does not apply there.
    bool strong = false;
    StrongLimits strongLimits = kStrongWriteLimits;
    SlowStepRunner runSlow;
    // Called once every check has passed, just before anything is written (and before the
    // strong form's derivation), so a program can ask before replacing a file or tell that the
    // work has begun. false cancels: the result is Outcome::Cancelled and nothing is written.
    std::function<bool()> checksPassed;
};

struct HideResult {
    Outcome outcome = Outcome::Failed;
    Msg message = Msg::Failed;
    std::string reason;
    std::string destinationPath;  // the destination name after the ".jpg" rule; empty in place
    std::string writtenPath;      // the file that now carries the message
    int64_t oldSize = 0;          // of the picture before the write
    int64_t newSize = 0;          // of the written file
    // Other hard links of the file replaced: they keep naming the old picture, since the new
    // one is put in place by a rename (which is what keeps the write whole or not at all).
    uint64_t otherLinks = 0;
    std::string comment;          // the comment text written

    bool ok() const { return outcome == Outcome::Done; }
};

// The destination name of HIDE: ".jpg" is appended unless the extension already is ".jpg"
// in any letter case.
std::string DestinationName(const std::string& typed);

HideResult Hide(const HideRequest& request);

struct ShowRequest {
    std::string picturePath;
    CipherMode mode = CipherMode::Symmetric;
    std::string password;   // UTF-8, symmetric mode
    std::string keyFolder;  // asymmetric mode
    // Asymmetric mode: asks for the password of the own key pair once the picture is known
    // to carry a message for a key pair and the own key pair can be read; nothing means the
    // user cancelled.
    std::function<std::optional<std::string>()> askKeyPairPassword;
    // Called once the picture is known to carry a comment for this mode and the password's
    // length passed, before the key step.
    std::function<void()> checksPassed;
    // A comment in the strong form is a password message: read with password in symmetric
    // mode, named as a password message in asymmetric mode. Its derivation runs through this.
    SlowStepRunner runSlow;
};

struct ShowResult {
    Outcome outcome = Outcome::Failed;
    // NoPicture, NoMessage, HiddenWithPassword, HiddenForKeyPair, PasswordTooShort, BadPassword,
    // PrivateKeyMissing; for the strong form BadPasswordOrChanged and StrongDamaged
    Msg message = Msg::Failed;
    std::string reason;
    std::string text;     // the hidden message, UTF-8, exactly as stored
    std::string comment;  // the raw comment read

    bool ok() const { return outcome == Outcome::Done; }
};

ShowResult Show(const ShowRequest& request);

// How the message of a comment was hidden, told without any key: only a message hidden for a
// key pair begins with a line of its own, and only one hidden with a password is hexadecimal
// text from start to end (or the strong form, StrongSeal.h).
enum class HiddenWith { Nothing, Password, KeyPair };
HiddenWith HowHidden(std::string_view comment);

// What a picture's comment looks like, without any key.
struct PictureInfo {
    bool isJpeg = false;         // begins with the JPEG start bytes; HIDE refuses anything else
    bool hasMessage = false;     // the comment reads as a message in one of the two modes
    bool asymmetric = false;     // it starts with an exchanged-value line
    bool strong = false;         // the strong password form (a password message too)
    size_t commentBytes = 0;
    size_t roomBytes = 0;        // comment bytes still free in the segment
};
// Throws EFileError when the picture cannot be read, EEndOfFile when its segments end early.
PictureInfo Inspect(const std::string& picturePath);

}  // namespace lw
