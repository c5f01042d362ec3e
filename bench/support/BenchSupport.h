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
