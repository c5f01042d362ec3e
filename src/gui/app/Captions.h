#pragma once

#include <QString>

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
    PasswordCaps,          // "Password [MAJ]"
    PasswordCounter,       // "Password ~ "
    PasswordCapsCounter,   // "Password [MAJ] ~ "
    PasswordOneCharacter,  // "/80 character"
    PasswordCharacters,    // "/80 characters"
    Picture,
    DestinationName,
    Open,
    Preview,
    TextFresh,             // the message group box as the language switch leaves it
    TextCleared,           // the same after Clear all and a failed SHOW
    TextCounter,           // "Text ~ "
    OneCharacterResting,   // after a count of at most 1
    CharactersResting,
    Hide,
    Show,
    OpenPictureFilter,
    FrenchHint,            // the flag buttons' hints stay as they are in both languages
    EnglishHint,
    EraseConfirm,
    EraseFailed,
    HelpFile,
    HyperLink,
    WebsiteAddress,
};

QString Text(Caption id, int languageState);

}  // namespace lw::gui
