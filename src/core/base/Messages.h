#pragma once

#include <string>

namespace lw {

enum class Language { English = 1, French = 2 };

// Every message a user can meet in the core's outcomes, with its English and French text,
// in one table (Messages.cpp).
enum class Msg {
    // HIDE and SHOW checks
    NoPicture,
    NoText,
    PasswordTooShort,
    PasswordTooLong,
    NoRecipient,
    AlreadyHidden,
    NoMessage,
    BadPassword,
    HiddenWithPassword,  // SHOW in asymmetric mode of a message hidden with a password
    HiddenForKeyPair,    // SHOW in symmetric mode of a message hidden for a key pair
    // refusals that keep a picture readable and encrypted
    MessageTooLong,
    WeakPassword,
    InvalidPublicKey,
    // key pair and archive
    PrivateKeyMissing,
    NoKeyCreated,
    SourceAbsent,
    KeyAlreadyEntered,
    KeyArchived,
    KeysCreated,
    KeyExported,
    NameMissing,
    EmailMissing,
    EmailInvalid,
    NameNotOneLine,
    NameTooLong,
    EmailNotOneLine,
    EmailTooLong,
    KeyDeleted,
    // a key archive or key file that cannot be read whole, or that would outgrow its reader
    KeyListUnreadable,
    KeyListFull,
    NotPublicKeyFile,
    KeyPairExists,
    // a password whose bytes are more than the cipher's key can hold
    KeyTooLong,
    // pictures HIDE does not rewrite
    PictureReadOnly,
    PictureTooLarge,
    // status and report texts
    Coding,
    CodingDone,
    Decoding,
    DecodingDone,
    ReportHidden,       // "The message is hide in the picture:\n"
    ReportOldSize,      // "\nOld file size: "
    ReportNewSize,      // "\nNew file size: "
    ReportOldUnit,      // " bytes" / " octets"
    ReportNewUnit,      // " bytes" / " octets"
    ReportOtherLinks,   // a line of ours: the other hard links of a picture changed in place
    SelectPicture,      // the placeholder of the picture name box
    // the strong password form
    CodingStrong,          // the status while the strong key is derived
    BadPasswordOrChanged,  // its tag check failed
    StrongDamaged,         // its header is not one this program writes or accepts
    // failures the original ended silently
    Failed,             // "The operation failed: " + reason
};

const char* Text(Msg id, Language language);

// The same message in the language state's value (1 English, anything else French).
inline const char* Text(Msg id, int languageState)
{
    return Text(id, languageState == 1 ? Language::English : Language::French);
}

}  // namespace lw
