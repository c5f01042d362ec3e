#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/Messages.h"

namespace lw {

// What a password protects, which sets what one guess costs an attacker.
enum class GuessRoad {
    Password,  // a message hidden in the password format: a Blowfish key schedule per guess
    KeyPair,   // the key pair's password: Key.skey is sealed with a public password
    Strong,    // a message in the strong form: one Argon2id derivation per guess
};

// Guesses per second on one core for each road, as bench-guess printed them on the
// development machine (rows ShowWithWrongPassword/200, KeyPairGuess and StrongGuess). They
// are the one place these figures live: run bench-guess again and update them when a road's
// cost changes.
double GuessesPerSecondPerCore(GuessRoad road);

// The attacker the meter measures against.
inline constexpr double kAttackerCores = 100;

enum class Strength { Weak, Fair, Good, Strong };

struct StrengthEstimate {
    double guessesLog2 = 0;  // libzxcvbn's estimate of the guesses needed, as bits
    double seconds = 0;      // to guess it at the road's rate on kAttackerCores cores
    Strength strength = Strength::Weak;
};

// Weak under a day, fair under a year, good under a thousand years, strong beyond.
Strength StrengthOf(double seconds);

// Estimates a password (UTF-8) with libzxcvbn. userWords are the user's own words (a key
// pair's name and e-mail address), which count as the first guesses.
StrengthEstimate EstimateStrength(std::string_view password, GuessRoad road,
                                  const std::vector<std::string>& userWords = {});

// "weak", "fair", "good", "strong" (French: "faible", "moyen", "bon", "fort").
std::string StrengthWord(Strength strength, Language language);
// "about 3 hours", "less than a minute", "more than a thousand years" (and French).
std::string GuessTimeText(double seconds, Language language);

}  // namespace lw
