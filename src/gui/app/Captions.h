#pragma once

#include "core/base/Messages.h"

#include <QString>
#include <optional>

namespace lw::gui {

// The texts of the desktop program that no core outcome carries: captions, hints, counters
// and confirmations, each with its English and French form (Captions.cpp holds the one
// table). The messages of HIDE, SHOW and the keys come from core's Text(Msg, language).
enum class Caption {
    WindowTitle,
    Options,
    MaskedPassword,
    ErasePicture,
    ClearAll,
    Tools,
    CreateKey,
    ExportKey,
    Keys,
    QuestionMark,
    Help,
    About,
    Website,
    TypeOfEncryption,
    Asymmetric,
    Symmetric,
    PublicKeyChoice,
    Password,
    PasswordCaps, // "Password [MAJ]"
    PasswordCounter, // "Password ~ "
    PasswordCapsCounter, // "Password [MAJ] ~ "
    PasswordOneCharacter, // "/80 character"
    PasswordCharacters, // "/80 characters"
    Picture,
    DestinationName,
    Open,
    Preview,
    TextFresh, // the message group box as the language switch leaves it
    TextCleared, // the same after Clear all and a failed SHOW
    TextCounter, // "Text ~ "
    OneCharacterResting, // after a count of at most 1
    CharactersResting,
    Hide,
    Show,
    OpenPictureFilter,
    FrenchHint, // the flag buttons' hints stay as they are in both languages
    EnglishHint,
    // Accessible names of controls whose caption does not say their purpose on its own
    RecipientName, // the recipient list, through its buddy label
    MessageName, // the text box (its group box carries the live counter)
    PictureName, // the read-only name of the opened picture
    OpenPictureName,
    PreviewTooLarge, // shown in the preview box instead of a picture
    EraseConfirm,
    EraseFailed,
    ReplaceFileConfirm, // HIDE into a destination that exists; the path follows
    ReplaceMessageConfirm, // HIDE in place into a picture that carries a message
    RecipientGone, // the chosen public key left the archive behind the window's back
    NotRegularFile, // a picture or destination that is a FIFO, a device or a folder
    PageNotOpened, // help or website; the page follows
    HelpFile,
    HyperLink,
    WebsiteAddress,
    StrongEncryption, // the Options item of the strong password form
    PasswordStrength, // the strength bar's accessible name
    PasswordStrengthTip, // %1 the word, %2 the time to guess
    // the key window
    KeyListTitle,
    CreateKeyTitle,
    NameHeading,
    EmailHeading,
    KeyHeading,
    AddKey,
    DeleteKey,
    OwnerName,
    OwnerEmail,
    HidePassword,
    CreateKeyButton,
    EnterPassword,
    EnterPasswordCaps,
    PromptOk,
    SaveKeyFilter,
    OpenKeyFilter,
    ReplaceKeyPairConfirm,
    DeleteKeyConfirm, // %1: the key's name and e-mail address
    RecipientHint, // the recipient list while the archive is empty
    RecipientHintTip,
    CloseHint, // the About box's "X"
};

QString Text(Caption id, Language language);

// Where a control whose caption changes length sits: its left edge and width in the
// window's pixels.
struct Placement {
    int left = 0;
    int width = 0;
};

// The placement of a caption's control in a language; nothing for the captions whose
// control keeps its place.
std::optional<Placement> PlacementOf(Caption id, Language language);

} // namespace lw::gui
