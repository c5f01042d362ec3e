/*
 * Holds every message shown to the user, in English and French, as one constant table indexed
 * directly by the Msg value, and returns the text for the requested language. The row order must
 * follow the enumerator order of Msg exactly: Text casts the id to an index and does no search, so
 * a row out of place would return another message's text. A compile-time check walks the table and
 * stops the build when a row's id differs from its position or when the row count is not
 * Msg::Failed plus one. A new message therefore needs its enumerator and its row at the same
 * position.
 */
#include "core/base/Messages.h"

#include <array>
#include <utility>

namespace lw {
namespace {

// One row of the table: the id it must sit at, then the two texts.
struct Pair {
    // Read only by TableInOrder to compare with the row's index; Text finds the row by position
    // and never looks at it.
    Msg id;
    // Pointers to string literals with static storage, so Text can hand them out with no copy and
    // the caller owns nothing.
    const char* english;
    const char* french;
};

// Texts are UTF-8; the stored formats never hold them.
constexpr Pair kTable[] = {
    {Msg::NoPicture, "You have no image opened", "Aucune image ouverte"},
    {Msg::NoText, "You have no text to hide", "Aucun texte à cacher"},
    {Msg::PasswordTooShort, "Your password must be over 6 characters", "Votre mot de passe doit avoir au moins 6 caractères"},
    {Msg::PasswordTooLong, "Your password must be at most 80 characters", "Votre mot de passe doit avoir au plus 80 caractères"},
    {Msg::NoRecipient, "Your must choose a public key", "Vous devez choisir une clef publique"},
    {Msg::AlreadyHidden, "Your message is already hide", "Votre message est déjà caché"},
    {Msg::NoMessage, "There no message in this picture", "Il n'y a aucun message dans cette image"},
    {Msg::BadPassword, "Bad password", "Mauvais mot de passe"},
    {Msg::HiddenWithPassword, "This message was hidden with a password: choose Symmetric (secret key) and type it.",
     "Ce message a été caché avec un mot de passe : choisissez Symétrique (clef secrète) et tapez-le."},
    {Msg::HiddenForKeyPair, "This message was hidden for a key pair: choose Asymmetric (public/private keys).",
     "Ce message a été caché pour une paire de clefs : choisissez Asymétrique (clefs publique/privée)."},
    {Msg::MessageTooLong, "Your message is too long for a picture", "Votre message est trop long pour une image"},
    {Msg::WeakPassword, "This password cannot be used, please choose another one",
     "Ce mot de passe ne peut pas être utilisé, choisissez-en un autre"},
    {Msg::InvalidPublicKey, "This public key is not valid", "Cette clef publique n'est pas valide"},
    {Msg::PrivateKeyMissing, "Your private key is abstent or corrupted\nYou must create a new key pair",
     "Votre clef privée est abstente ou corrompue\nVous devez créer un nouvelle paire de clefs"},
    {Msg::NoKeyCreated, "You have no key created", "Vous n'avez aucune clef créée"},
    {Msg::SourceAbsent, "Source file absent or corrupted\nYou must create a new key pair",
     "Fichier source absent ou corrompu\nVous devez créer une nouvelle paire de clefs"},
    {Msg::KeyAlreadyEntered, "This public key is already entered", "Cette clef public est déjà entrée"},
    {Msg::KeyArchived, "The new public key is archived", "La nouvelle clef est archivée"},
    {Msg::KeysCreated, "Your public and private keys are now created", "Vos clefs publique et privée sont créées"},
    {Msg::KeyExported, "Your public key was exported", "Votre clef publique a été exportée"},
    {Msg::NameMissing, "You must enter a name", "Vous devez entrer un nom"},
    {Msg::EmailMissing, "You must enter an e-mail adress", "Vous devez entrer une adresse e-mail"},
    {Msg::EmailInvalid, "Your e-mail adress is not valid", "Votre adresse e-mail n'est pas valide"},
    {Msg::NameNotOneLine, "The name must be one line of text, without line breaks",
     "Le nom doit tenir sur une ligne, sans saut de ligne"},
    {Msg::NameTooLong, "The name must be at most 100 characters", "Le nom doit avoir au plus 100 caractères"},
    {Msg::EmailNotOneLine, "The e-mail address must be one line of text, without line breaks",
     "L'adresse e-mail doit tenir sur une ligne, sans saut de ligne"},
    {Msg::EmailTooLong, "The e-mail address must be at most 100 characters",
     "L'adresse e-mail doit avoir au plus 100 caractères"},
    {Msg::KeyDeleted, "The public key is deleted", "La clef publique est supprimée"},
    {Msg::KeyListUnreadable,
     "The key list (Keys.dat) is damaged and cannot be read: it is left as it is, and no key can be added or deleted",
     "La liste des clefs (Keys.dat) est endommagée et illisible : elle est laissée telle quelle, et aucune clef ne "
     "peut être ajoutée ni effacée"},
    {Msg::KeyListFull, "The key list is full: this key cannot be added",
     "La liste des clefs est pleine : cette clef ne peut pas être ajoutée"},
    {Msg::NotPublicKeyFile, "This file is not a public key file", "Ce fichier n'est pas un fichier de clef publique"},
    {Msg::KeyPairExists, "A key pair was created meanwhile: it is kept, and yours was not written",
     "Une paire de clefs a été créée entre-temps : elle est gardée, et la vôtre n'a pas été écrite"},
    {Msg::KeyTooLong, "Your password is too long for the cipher: at most 255 bytes once encoded",
     "Votre mot de passe est trop long pour le chiffrement : 255 octets au plus une fois codé"},
    {Msg::PictureReadOnly,
     "This picture is read-only: it is not changed in place (give a destination name, or allow writing to it first)",
     "Cette image est en lecture seule : elle n'est pas modifiée sur place (donnez un nom de destination, ou "
     "autorisez d'abord l'écriture)"},
    {Msg::PictureTooLarge, "This picture is larger than 2 147 483 647 bytes, the largest this program accepts",
     "Cette image dépasse 2 147 483 647 octets, la plus grande que ce programme accepte"},
    {Msg::Coding, "Coding...", "Codage..."},
    {Msg::CodingDone, "Coding and hide done", "Codage et camouflage effectués"},
    {Msg::Decoding, "Decoding...", "Decodage..."},
    {Msg::DecodingDone, "Decoding and show done", "Decodage et affichage effectués"},
    {Msg::ReportHidden, "The message is hide in the picture:\n", "Le message est caché dans l'image:\n"},
    {Msg::ReportOldSize, "\nOld file size: ", "\nTaille de l'ancien fichier: "},
    {Msg::ReportNewSize, "\nNew file size: ", "\nTaille du nouveau fichier: "},
    // The sizes are counted in bytes: octets in French.
    {Msg::ReportOldUnit, " bytes", " octets"},
    {Msg::ReportNewUnit, " bytes", " octets"},
    {Msg::ReportOtherLinks, "\nOther names of this file (hard links) still show the old picture: ",
     "\nD'autres noms de ce fichier (liens physiques) montrent encore l'ancienne image : "},
    {Msg::SelectPicture, "Select a picture", "Sélectionnez une image"},
    {Msg::CodingStrong, "Coding (strong)...", "Codage (fort)..."},
    {Msg::BadPasswordOrChanged, "Bad password, or the picture was changed after the message was hidden",
     "Mauvais mot de passe, ou l'image a été modifiée après que le message a été caché"},
    {Msg::StrongDamaged, "The hidden message is damaged and cannot be read",
     "Le message caché est endommagé et ne peut pas être lu"},
    {Msg::Failed, "The operation failed: ", "L'opération a échoué : "},
};

// True only when row i carries Msg value i for every row; with the 50 rows here, the check passes
// only when NoPicture is 0 and Failed is 49.
constexpr bool TableInOrder()
{
    for (size_t i = 0; i < std::size(kTable); ++i)
        if (static_cast<size_t>(kTable[i].id) != i)
            return false;
    // The per-row test sees only existing rows; comparing the count with Failed plus one makes the
    // build fail when an enumerator placed before Failed has no row.
    return std::size(kTable) == static_cast<size_t>(Msg::Failed) + 1;
}
// Evaluated by the compiler, so a misplaced or missing row stops the build instead of showing a
// wrong text at run time.
static_assert(TableInOrder(), "every message has one row, in the order of Msg");

}  // namespace

// The returned pointer stays valid for the whole run; any language value other than English gets
// the French text.
const char* Text(Msg id, Language language)
{
    // Precondition: id must be a declared Msg value, which the static_assert ties to its own row;
    // Msg::BadPassword, value 7, reads row 7.
    const Pair& p = kTable[static_cast<size_t>(id)];
    return language == Language::English ? p.english : p.french;
}

}  // namespace lw
