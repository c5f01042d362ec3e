/*
 * Reads and resets the process's peak resident memory through Linux /proc files, and builds inputs
 * that are the same on every run for a given seed. MakeText strings words into prose that
 * compresses well, and MakeRandom fills bytes from the same generator so they barely compress.
 */
#include "support/BenchSupport.h"

#include <fstream>
#include <random>
#include <sstream>

namespace lw::bench {

long PeakRssKiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // rfind at position 0 tests for the prefix; substr(6) drops "VmHWM:", and stol skips the
        // padding and stops before " kB".
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    // Returned when the file cannot be read or has no VmHWM line.
    return -1;
}

void ResetPeakRss()
{
    // Writing 5 to clear_refs is the Linux request that resets the peak resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string MakeText(size_t n, unsigned seed)
{
    static const char* words[] = {"the", "picture", "hides", "a", "message", "in", "its", "comment", "and",
                                  "nobody", "sees", "it", "when", "looking", "at", "sky", "over", "walls",
                                  "lantern", "wick", "quiet", "letter", "friend", "tomorrow", "morning"};
    std::mt19937 rng(seed);
    std::string out;
    out.reserve(n + 16);
    while (out.size() < n) {
        out += words[rng() % (sizeof words / sizeof *words)];
        // About one word in twelve ends a sentence with CR LF.
        out += (rng() % 12 == 0) ? ".\r\n" : " ";
    }
    // Cuts the last word so the text is exactly n bytes long.
    out.resize(n);
    return out;
}

std::string MakeRandom(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (auto& c : out)
        c = static_cast<char>(rng());
    return out;
}

}  // namespace lw::bench
