#include "core/base/PasswordStrength.h"

#include <utf8proc.h>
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

// libzxcvbn counts bytes: each byte of a letter written in two to four UTF-8 bytes counts as a
// character of its own, drawn from all 256 byte values, so six Cyrillic letters of a common word
// read as some 80 bits ("strong"). The estimator gets one ASCII stand-in per character instead:
// a letter of its case, a digit of its value, a symbol otherwise, spread by the code point so
// that repeats and runs stay visible. Such a password is then judged as one of ASCII letters of
// its length, which errs on the weak side for scripts of many more letters.
std::string OneBytePerCharacter(std::string_view text)
{
    static constexpr std::string_view kSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    size_t at = 0;
    while (at < text.size()) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(bytes + at, utf8proc_ssize_t(text.size() - at), &cp);
        if (n <= 0) {  // not UTF-8: the byte counts as one symbol
            out += kSymbols[static_cast<unsigned char>(text[at]) % kSymbols.size()];
            ++at;
            continue;
        }
        at += size_t(n);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        const auto spread = static_cast<size_t>(cp);
        switch (utf8proc_category(cp)) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LT:
            out += static_cast<char>('A' + spread % 26);
            break;
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
            out += static_cast<char>('a' + spread % 26);
            break;
        case UTF8PROC_CATEGORY_ND:
            out += static_cast<char>('0' + spread % 10);
            break;
        default:
            out += kSymbols[spread % kSymbols.size()];
            break;
        }
    }
    return out;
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
        AddWords(OneBytePerCharacter(w), words);
    std::vector<const char*> dictionary;
    for (const auto& w : words)
        dictionary.push_back(w.c_str());
    dictionary.push_back(nullptr);

    std::string copy = OneBytePerCharacter(password);  // the estimator reads a terminated string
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
