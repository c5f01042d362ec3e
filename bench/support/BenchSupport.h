#pragma once

#include <cstddef>
#include <string>

namespace lw::bench {

// Peak resident memory of this process so far, in KiB (from /proc/self/status VmHWM).
long PeakRssKiB();
// Resets the peak so the next reading covers only what runs after it.
void ResetPeakRss();

// n bytes of text that compresses like prose.
std::string MakeText(size_t n, unsigned seed = 1);
std::string MakeRandom(size_t n, unsigned seed = 1);

}  // namespace lw::bench
