#include "core/base/PasswordStrength.h"

#include <zxcvbn.h>

#include <cctype>
#include <cmath>

#include "core/base/Wipe.h"

namespace lw {
namespace {

constexpr double kMinute = 60;
constexpr double kHour = 60 * kMinute;
constexpr double kDay = 24 * kHour;
constexpr double kYear = 365.25 * kDay;
constexpr double kMonth = kYear / 12;

// The words of a name or an address: the whole text and its runs of letters and digits.
void AddWords(const std::string& text, std::vector<std::string>& words)
{
    if (text.empty())
        return;
    words.push_back(text);
    std::string run;
    for (size_t i = 0; i <= text.size(); ++i) {
        const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
        if (c >= 0x80 || std::isalnum(c)) {
            run += static_cast<char>(c);
        } else {
            if (run.size() >= 3 && run != text)
                words.push_back(run);
            run.clear();
        }
    }
}

struct Unit {
    double seconds;
    const char* english;
    const char* englishPlural;
    const char* french;
    const char* frenchPlural;
};

constexpr Unit kUnits[] = {
    {kYear, "year", "years", "an", "ans"},
    {kMonth, "month", "months", "mois", "mois"},
    {kDay, "day", "days", "jour", "jours"},
    {kHour, "hour", "hours", "heure", "heures"},
    {kMinute, "minute", "minutes", "minute", "minutes"},
};

}  // namespace

double GuessesPerSecondPerCore(GuessRoad road)
{
    switch (road) {
    case GuessRoad::Password:
        return 16000;  // ShowWithWrongPassword/200
    case GuessRoad::KeyPair:
        return 1800;  // KeyPairGuess
    case GuessRoad::Strong:
        return 1.5;  // StrongGuess, at kStrongWriteLimits
    }
    return 0;
}

Strength StrengthOf(double seconds)
{
    if (seconds < kDay)
        return Strength::Weak;
    if (seconds < kYear)
        return Strength::Fair;
    if (seconds < 1000 * kYear)
        return Strength::Good;
    return Strength::Strong;
}

StrengthEstimate EstimateStrength(std::string_view password, GuessRoad road, const std::vector<std::string>& userWords)
{
    std::vector<std::string> words;
    for (const auto& w : userWords)
        AddWords(w, words);
    std::vector<const char*> dictionary;
    for (const auto& w : words)
        dictionary.push_back(w.c_str());
    dictionary.push_back(nullptr);

    std::string copy(password);  // the estimator reads a terminated string
    ScopedWipe wipe(copy);
    StrengthEstimate estimate;
    estimate.guessesLog2 = copy.empty() ? 0 : ZxcvbnMatch(copy.c_str(), dictionary.data(), nullptr);
    estimate.seconds = std::exp2(estimate.guessesLog2) / (GuessesPerSecondPerCore(road) * kAttackerCores);
    estimate.strength = StrengthOf(estimate.seconds);
    return estimate;
}

std::string StrengthWord(Strength strength, Language language)
{
    const bool en = language == Language::English;
    switch (strength) {
    case Strength::Weak:
        return en ? "weak" : "faible";
    case Strength::Fair:
        return en ? "fair" : "moyen";
    case Strength::Good:
        return en ? "good" : "bon";
    case Strength::Strong:
        return en ? "strong" : "fort";
    }
    return {};
}

std::string GuessTimeText(double seconds, Language language)
{
    const bool en = language == Language::English;
    if (!(seconds < 1000 * kYear))
        return en ? "more than a thousand years" : "plus de mille ans";
    for (const Unit& unit : kUnits) {
        const double n = std::round(seconds / unit.seconds);
        if (n >= 1) {
            const std::string count = std::to_string(static_cast<long long>(n));
            if (en)
                return "about " + count + " " + (n == 1 ? unit.english : unit.englishPlural);
            return "environ " + count + " " + (n == 1 ? unit.french : unit.frenchPlural);
        }
    }
    return en ? "less than a minute" : "moins d'une minute";
}

}  // namespace lw
