/*
 * Returns the fixed usage text for the graphical program's command line, in French when French is
 * asked for and in English otherwise. The text lists the optional public-key file, the three
 * options that print and exit, and the behaviour with no argument.
 */
#include "gui/app/CommandLineHelp.h"

namespace lw::gui {

// The result points at a string literal, which has static storage, so the caller may keep the
// pointer for the life of the program and must not free it.
const char* CommandLineHelp(Language language)
{
    // Only French is tested; every other language value falls through to the English text below.
    if (language == Language::French)
        return "Usage : lanternwick [FICHIER.pkey]\n"
               "        lanternwick --version | --help-path | --help\n"
               "\n"
               "Sans argument, ouvre la fenêtre de Lanternwick, qui cache un texte dans une image JPEG\n"
               "et l'affiche de nouveau. Une seule fenêtre tourne par utilisateur : lancer le programme\n"
               "une deuxième fois ramène la fenêtre ouverte au premier plan.\n"
               "\n"
               "  FICHIER.pkey  ajoute la clef publique de FICHIER.pkey à votre liste de clefs, dit le\n"
               "                résultat (aussi sur la sortie d'erreur) et termine, sans ouvrir la\n"
               "                fenêtre ; code de sortie 0 quand la clef a été ajoutée\n"
               "  --version     affiche le nom et la version du programme et termine\n"
               "  --help-path   affiche le dossier des pages d'aide et termine\n"
               "  --help        affiche cette aide et termine\n"
               "\n"
               "Tout autre argument est ignoré. Le programme en mode texte lanternwick-cli fait de même\n"
               "sur les mêmes fichiers (lanternwick-cli --help, man lanternwick-cli).\n";
    // The two texts describe the same arguments line for line, so a change to the options belongs
    // in both; the English one also serves any language without its own text.
    return "Usage: lanternwick [FILE.pkey]\n"
           "       lanternwick --version | --help-path | --help\n"
           "\n"
           "Without an argument, opens the Lanternwick window, which hides a text in a JPEG picture and\n"
           "shows it again. Only one window runs per user: starting the program again brings the\n"
           "running window to the front.\n"
           "\n"
           "  FILE.pkey    adds the public key of FILE.pkey to your key list, tells the outcome (also\n"
           "               on standard error) and ends without opening the window; exit code 0 when\n"
           "               the key was added\n"
           "  --version    prints the program's name and version and exits\n"
           "  --help-path  prints the folder of the help pages and exits\n"
           "  --help       prints this help and exits\n"
           "\n"
           "Any other argument is ignored. The terminal program lanternwick-cli does the same on the\n"
           "same files (lanternwick-cli --help, man lanternwick-cli).\n";
}

} // namespace lw::gui
