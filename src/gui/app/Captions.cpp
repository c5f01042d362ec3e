/*
 * Holds the English and French form of every desktop caption in one constant table, one row per
 * Caption enumerator, plus, for a few captions, where their control sits in each language. Text
 * picks the row by the enumerator's value and turns the chosen UTF-8 string into a QString.
 * PlacementOf picks the same row and returns the language's placement unless its width is zero. A
 * compile-time check keeps the rows in the same order and number as the enum, and that is what
 * makes the plain array index valid.
 */
#include "gui/app/Captions.h"

#include <iterator>

namespace lw::gui {
namespace {

// One row of the table: the caption's enumerator, its two UTF-8 texts and, for the controls that
// move with the language, one placement per language.
struct Pair {
    Caption id;
    const char* english;
    const char* french;
    // A row that names no placement gets a value-initialized Placement, so width 0, which
    // PlacementOf reports as nothing; each row in the table gives both placements or neither.
    Placement englishPlace {}; // width 0: the control keeps its place
    Placement frenchPlace {};
};

// UTF-8. Where a text stays the same in both languages it is written twice.
constexpr Pair kTable[] = {
    { Caption::WindowTitle, "Lanternwick", "Lanternwick" },
    { Caption::Options, "&Options", "&Options" },
    { Caption::MaskedPassword, "&Masked password", "&Mot de passe masqué" },
    { Caption::ErasePicture, "&Erase picture", "&Effacer image" },
    { Caption::ClearAll, "&Clear all", "&Tout effacer" },
    { Caption::Tools, "&Tools", "O&utils" },
    { Caption::CreateKey, "&Create key", "&Créer clef" },
    { Caption::ExportKey, "&Export key", "&Exporter clef" },
    { Caption::Keys, "&Keys", "C&lefs" },
    { Caption::QuestionMark, "&?", "&?" },
    { Caption::Help, "&Help", "&Aide" },
    { Caption::About, "&About", "A &propos de" },
    { Caption::Website, "&Website", "&Site web" },
    { Caption::TypeOfEncryption, "Type of encryption", "Type de cryptage" },
    { Caption::Asymmetric, "Asymmetric (public/private keys)", "Asymétrique (clefs publique/privée)", { 8, 223 },
        { 2, 263 } },
    { Caption::Symmetric, "Symmetric (secret key)", "Symétrique (clef secrète)", { 293, 162 }, { 286, 176 } },
    { Caption::PublicKeyChoice, "Public key choice", "Choix clef publique" },
    { Caption::Password, "Password", "Mot de passe" },
    { Caption::PasswordCaps, "Password [MAJ]", "Mot de passe [MAJ]" },
    { Caption::PasswordCounter, "Password ~ ", "Mot de passe ~ " },
    { Caption::PasswordCapsCounter, "Password [MAJ] ~ ", "Mot de passe [MAJ] ~ " },
    { Caption::PasswordOneCharacter, "/80 character", "/80 character" },
    { Caption::PasswordCharacters, "/80 characters", "/80 characters" },
    { Caption::Picture, "Picture", "Image" },
    { Caption::DestinationName, "Destination name", "Nom de destination" },
    { Caption::Open, "Open", "Ouvrir" },
    { Caption::Preview, "Preview", "Visualisation" },
    { Caption::TextFresh, "Text ~ 30 000 characters resting", "Texte ~ 30 000 caractères restants" },
    { Caption::TextCleared, "Text ~ 30 000 characters resting", "Texte ~ 30 000 caractères restant" },
    { Caption::TextCounter, "Text ~ ", "Texte ~ " },
    { Caption::OneCharacterResting, " character resting", " caractères restant" },
    { Caption::CharactersResting, " characters resting", " caractères restant" },
    { Caption::Hide, "HIDE", "CACHER", { 64, 89 }, { 53, 110 } },
    { Caption::Show, "SHOW", "MONTRER", { 304, 91 }, { 288, 120 } },
    { Caption::OpenPictureFilter, "Image file JPEG|*.jpg;*.jpeg", "Fichier image JPEG|*.jpg;*.jpeg" },
    { Caption::FrenchHint, "Français", "Français" },
    { Caption::EnglishHint, "English", "English" },
    { Caption::RecipientName, "Recipient's public key", "Clef publique du destinataire" },
    { Caption::MessageName, "Text of the message", "Texte du message" },
    { Caption::PictureName, "Name of the picture", "Nom de l'image" },
    { Caption::OpenPictureName, "Open a picture", "Ouvrir une image" },
    { Caption::PreviewTooLarge, "Too large for a preview", "Trop grande pour la visualisation" },
    { Caption::EraseConfirm, "Are you shure you want to erase this picture ?",
        "Êtes-vous sûr de vouloir effacer cette image ?" },
    { Caption::EraseFailed, "The picture could not be erased: ", "L'image n'a pas pu être effacée : " },
    { Caption::ReplaceFileConfirm, "This file already exists, do you want to replace it?\n",
        "Ce fichier existe déjà, voulez-vous le remplacer ?\n" },
    { Caption::ReplaceMessageConfirm, "This picture already carries a hidden message, do you want to replace it?",
        "Cette image porte déjà un message caché, voulez-vous le remplacer ?" },
    { Caption::RecipientGone,
        "This public key is no longer in your key list.\nThe list is up to date again: choose the recipient again.",
        "Cette clef publique n'est plus dans votre liste de clefs.\nLa liste est à jour : choisissez à nouveau le "
        "destinataire." },
    { Caption::NotRegularFile, "Only an ordinary file can be used here:\n",
        "Seul un fichier ordinaire peut être utilisé ici :\n" },
    { Caption::PageNotOpened, "This page could not be opened:\n", "Cette page n'a pas pu être ouverte :\n" },
    { Caption::HelpFile, "Help.html", "Aide.html" },
    { Caption::HyperLink, "Lanternwick ~ free software by OSPREYWORK", "Lanternwick ~ free software by OSPREYWORK" },
    { Caption::WebsiteAddress, "https://ospreywork.example.org/lanternwick/",
        "https://ospreywork.example.org/lanternwick/" },
    { Caption::StrongEncryption, "&Strong encryption (Lanternwick only)", "Chiffrement &fort (Lanternwick seulement)" },
    { Caption::PasswordStrength, "Password strength", "Force du mot de passe" },
    { Caption::PasswordStrengthTip, "%1: an attacker with 100 processor cores would guess it in %2",
        "%1 : un attaquant avec 100 cœurs de processeur le devinerait en %2" },
    { Caption::KeyListTitle, "Public keys", "Clefs publiques" },
    { Caption::CreateKeyTitle, "Create public/private keys", "Créer clefs publique/privée" },
    { Caption::NameHeading, "Name", "Nom" },
    { Caption::EmailHeading, "E-mail", "E-mail" },
    { Caption::KeyHeading, "Key", "Clef" },
    { Caption::AddKey, "Add", "Ajouter" },
    { Caption::DeleteKey, "Delete", "Effacer" },
    { Caption::OwnerName, "Name", "Nom" },
    { Caption::OwnerEmail, "E-mail adress", "Adresse e-mail" },
    { Caption::HidePassword, "Hide the password", "Cacher le mot de passe", { 8, 137 }, { 8, 167 } },
    { Caption::CreateKeyButton, "CREATE KEY", "CREER CLEF" },
    { Caption::EnterPassword, "Enter your password:", "Entrez votre mot de passe:" },
    { Caption::EnterPasswordCaps, "Enter your password: [MAJ]", "Entrez votre mot de passe: [MAJ]" },
    { Caption::PromptOk, "OK", "OK" },
    { Caption::SaveKeyFilter, "Public Key File|*.pkey", "Fichier Clef Publique|*.pkey" },
    { Caption::OpenKeyFilter, "Public Key File|*.pkey", "Fichier Clef Public|*.pkey" },
    { Caption::ReplaceKeyPairConfirm,
        "You already have a key pair. Every message hidden for its public key can never be shown "
        "again once it is replaced.\nReplace your key pair?",
        "Vous avez déjà une paire de clefs. Aucun message caché pour sa clef publique ne pourra plus "
        "être montré une fois qu'elle sera remplacée.\nRemplacer votre paire de clefs ?" },
    { Caption::DeleteKeyConfirm, "Delete the public key of %1?", "Effacer la clef publique de %1 ?" },
    // Only a friend's public key joins the list: the own key pair (Tools > Create key) never does.
    { Caption::RecipientHint, "No key yet: Tools > Keys > Add", "Aucune clef : Outils > Clefs > Ajouter" },
    { Caption::RecipientHintTip,
        "Add the public key of the person you write to (the .pkey file they gave you) with "
        "Tools > Keys > Add.",
        "Ajoutez la clef publique de la personne à qui vous écrivez (le fichier .pkey qu'elle vous a "
        "donné) avec Outils > Clefs > Ajouter." },
    { Caption::CloseHint, "Close", "Fermer" },
};

// Runs at compile time: row i must carry the enumerator whose value is i, so a row inserted,
// dropped or swapped without the matching change to Caption stops the build instead of giving a
// control another caption's text.
constexpr bool TableInOrder()
{
    for (size_t i = 0; i < std::size(kTable); ++i)
        if (static_cast<size_t>(kTable[i].id) != i)
            return false;
    // Order alone would not notice rows missing at the end, so the count must also be CloseHint's
    // value plus one; this holds only while CloseHint stays the last enumerator.
    return std::size(kTable) == static_cast<size_t>(Caption::CloseHint) + 1;
}
static_assert(TableInOrder(), "every caption has one row, in the order of Caption");

} // namespace

// Indexes the table directly with the enumerator's value; the static check above keeps that in
// range and on the matching row. Any language other than English gets the French text.
QString Text(Caption id, Language language)
{
    const Pair& p = kTable[static_cast<size_t>(id)];
    // The texts are stored as UTF-8 bytes, so fromUtf8 keeps accents whole:
    // Caption::MaskedPassword in French gives "&Mot de passe masqué".
    return QString::fromUtf8(language == Language::English ? p.english : p.french);
}

// Reads the same row as Text. For example, Caption::Asymmetric in French gives left 2 and width
// 263, and in English left 8 and width 223, while Caption::Password gives nothing in either
// language because its row names no placement.
std::optional<Placement> PlacementOf(Caption id, Language language)
{
    const Pair& p = kTable[static_cast<size_t>(id)];
    // English takes the first placement and any other language the second, the same choice Text
    // makes between the two strings.
    const Placement& place = language == Language::English ? p.englishPlace : p.frenchPlace;
    // Width 0, the default of every row without placements, means the control keeps its place, so
    // it is reported as nothing.
    if (place.width == 0)
        return std::nullopt;
    return place;
}

} // namespace lw::gui
