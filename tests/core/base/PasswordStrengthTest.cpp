/*
 * Checks the password strength estimator. EstimateStrength turns a password, a GuessRoad and
 * optional words of the owner into a base-2 log of the guess count and a time in seconds.
 * StrengthOf maps that time onto the four strength words, and GuessTimeText and StrengthWord
 * render the time and the word in English or French. The tests pin ratings for known passwords on
 * each road, that the road changes only the guessing rate and not the count, and that the owner's
 * words lower the count. They also pin that multibyte letters count as single characters and the
 * exact day and year thresholds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/PasswordStrength.h"

namespace lw {
namespace {

// Seconds in a day; kYear uses 365.25 days, so it is 31,557,600 seconds, the value at which the
// Fair to Good boundary is tested.
constexpr double kDay = 86400;
constexpr double kYear = 365.25 * kDay;
// Five unrelated common words, a pass phrase that must rate Strong on every road.
constexpr const char* kFiveWords = "lantern quarry violet mosaic thunder";

TEST(PasswordStrength, WordsForKnownPasswords)
{
    struct Case {
        const char* password;
        GuessRoad road;
        Strength expected;
    };
    // "Tr0ub4dor&3" moves from Good to Strong only on the Strong road, so that road's slower rate
    // alone lifts its time over the top threshold; the empty password stays Weak even there.
    const Case cases[] = {
        {"password", GuessRoad::Password, Strength::Weak},
        {"password", GuessRoad::KeyPair, Strength::Weak},
        {"password", GuessRoad::Strong, Strength::Weak},
        {"Tr0ub4dor&3", GuessRoad::Password, Strength::Good},
        {"Tr0ub4dor&3", GuessRoad::KeyPair, Strength::Good},
        {"Tr0ub4dor&3", GuessRoad::Strong, Strength::Strong},
        {kFiveWords, GuessRoad::Password, Strength::Strong},
        {kFiveWords, GuessRoad::KeyPair, Strength::Strong},
        {kFiveWords, GuessRoad::Strong, Strength::Strong},
        {"", GuessRoad::Strong, Strength::Weak},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.password) + " road " + std::to_string(int(c.road)));
        EXPECT_EQ(EstimateStrength(c.password, c.road).strength, c.expected);
    }
}

TEST(PasswordStrength, TheRoadsRateSetsTheTime)
{
    const auto password = EstimateStrength("Tr0ub4dor&3", GuessRoad::Password);
    const auto strong = EstimateStrength("Tr0ub4dor&3", GuessRoad::Strong);
    // The road does not enter the guess count, only the rate, so the times scale by the inverse
    // ratio of the per-core rates: a rate 2000 times lower gives a time 2000 times longer.
    EXPECT_DOUBLE_EQ(password.guessesLog2, strong.guessesLog2);
    EXPECT_NEAR(strong.seconds / password.seconds,
                GuessesPerSecondPerCore(GuessRoad::Password) / GuessesPerSecondPerCore(GuessRoad::Strong), 1e-6);
    // The strong form must cost an attacker at least a thousand times more per guess.
    EXPECT_GT(GuessesPerSecondPerCore(GuessRoad::Password) / GuessesPerSecondPerCore(GuessRoad::Strong), 1000);
}

TEST(PasswordStrength, TheUsersOwnWordsCountAsFirstGuesses)
{
    const auto alone = EstimateStrength("Quillfeather1987", GuessRoad::KeyPair);
    const auto withName = EstimateStrength("Quillfeather1987", GuessRoad::KeyPair,
                                           {"Ada Quillfeather", "ada.quillfeather@example.org"});
    // With the name and mail address as the owner's words, "Quillfeather" becomes an early guess,
    // so the count must fall by more than 5 bits, below 1/32 of the guesses needed without them.
    EXPECT_LT(withName.guessesLog2, alone.guessesLog2 - 5);
}

// Letters of two to four UTF-8 bytes are single characters to a guesser: a common word in
// another script is weak, not strong because each of its bytes looks like a random byte; a
// pass phrase of such words keeps its strength, and a name in it is still the owner's word.
TEST(PasswordStrength, NonAsciiLettersCountOnceEach)
{
    struct Case {
        const char* password;
        Strength expected;
    };
    const Case cases[] = {
        {"пароль", Strength::Weak},          // "password", six Cyrillic letters
        {"Пароль", Strength::Weak},
        {"абвгдеёж", Strength::Weak},        // a run of the alphabet
        {"ééééééééé", Strength::Weak},
        {"密码密码密码", Strength::Weak},
        {"лампа карьер фиалка мозаика гром", Strength::Strong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(EstimateStrength(c.password, GuessRoad::Password).strength, c.expected);
    }
    // A Cyrillic name must also be found among the owner's words, which needs letter-wise matching
    // of multibyte text.
    const auto alone = EstimateStrength("Ярослав1984", GuessRoad::Password);
    const auto owner = EstimateStrength("Ярослав1984", GuessRoad::Password, {"Ярослав Кот", "yk@example.org"});
    EXPECT_LT(owner.guessesLog2, alone.guessesLog2);
    // Bytes that are not UTF-8 are estimated too.
    EXPECT_GT(EstimateStrength("\xFF\xFE\xFD\xFC" "abc", GuessRoad::Password).guessesLog2, 0);
}

TEST(PasswordStrength, BoundsOfTheWords)
{
    // Each threshold belongs to the higher word: a second under a day is Weak and exactly a day is
    // Fair. Likewise exactly a year is Good, and an infinite time still maps to Strong.
    EXPECT_EQ(StrengthOf(kDay - 1), Strength::Weak);
    EXPECT_EQ(StrengthOf(kDay), Strength::Fair);
    EXPECT_EQ(StrengthOf(kYear - 1), Strength::Fair);
    EXPECT_EQ(StrengthOf(kYear), Strength::Good);
    EXPECT_EQ(StrengthOf(1000 * kYear), Strength::Strong);
    EXPECT_EQ(StrengthOf(INFINITY), Strength::Strong);
}

TEST(PasswordStrength, TextsInBothLanguages)
{
    struct Case {
        double seconds;
        const char* english;
        const char* french;
    };
    // The cases pin the unit chosen and its rounding: 90 seconds already reads as "about 2
    // minutes", while 45 days still reads as "about 1 month". Below a minute and from a thousand
    // years on, a fixed phrase replaces the count.
    const Case cases[] = {
        {20, "less than a minute", "moins d'une minute"},
        {90, "about 2 minutes", "environ 2 minutes"},
        {3 * 3600 + 100, "about 3 hours", "environ 3 heures"},
        {kDay, "about 1 day", "environ 1 jour"},
        {45 * kDay, "about 1 month", "environ 1 mois"},
        {kYear, "about 1 year", "environ 1 an"},
        {999 * kYear, "about 999 years", "environ 999 ans"},
        {1000 * kYear, "more than a thousand years", "plus de mille ans"},
        {INFINITY, "more than a thousand years", "plus de mille ans"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GuessTimeText(c.seconds, Language::English), c.english);
        EXPECT_EQ(GuessTimeText(c.seconds, Language::French), c.french);
    }
    EXPECT_EQ(StrengthWord(Strength::Weak, Language::English), "weak");
    EXPECT_EQ(StrengthWord(Strength::Good, Language::French), "bon");
}

}  // namespace
}  // namespace lw
