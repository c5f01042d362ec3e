#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lw::bench {

// Peak resident memory of this process so far, in KiB (from /proc/self/status VmHWM).
long PeakRssKiB();
// Resets the peak so the next reading covers only what runs after it.
void ResetPeakRss();

// n bytes of text that compresses like prose.
std::string MakeText(size_t n, unsigned seed = 1);
std::string MakeRandom(size_t n, unsigned seed = 1);

}  // namespace lw::bench

namespace lw::bench {

// Encodes a width x height colour picture with libjpeg and writes it to path. A smooth
// picture looks like sky and walls; a noisy one is full of fine grain (large files).
void WriteJpeg(const std::string& path, int width, int height, bool noisy, int quality = 92);

// Median of a set of timings.
double Median(std::vector<double> values);

}  // namespace lw::bench

#include <filesystem>
#include <functional>

namespace lw::bench {

// A large noisy photo (about 23 MB, 6000 x 4000) and a small smooth one, generated in a
// fresh temporary folder that the destructor removes.
struct Pictures {
    Pictures();
    ~Pictures();
    std::filesystem::path dir;
    std::string large;
    std::string small;
};

// Copies a file and flushes the copy: the baseline a rewrite is compared with.
void PlainCopyAndSync(const std::string& from, const std::string& to);

// Runs a and b one after the other, rounds times, and prints both medians and the median
// of the ratio a / b.
void PrintInterleaved(const char* nameA, const std::function<void()>& a, const char* nameB,
                      const std::function<void()>& b, int rounds, const char* target);

// The measurement both picture benchmarks print: peak memory of op on the small and the large
// picture, then op on the large one interleaved with a plain copy + fsync of it.
void CompareWithPlainCopy(const char* title, const Pictures& pictures,
                          const std::function<void(const std::string&)>& op, const char* opName, const char* target);

// Peak memory of one run of f, printed with a label.
void PrintPeakMemory(const char* label, const std::string& picture, const std::function<void()>& f);

}  // namespace lw::bench
