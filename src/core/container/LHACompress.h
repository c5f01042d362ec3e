#pragma once

#include <cstdint>

#include "core/base/Stream.h"

namespace lw {

// LZSS over an 8 KiB window with static Huffman codes per block: the -lh5- bit stream of
// LHA archives behind a 4-byte little-endian uncompressed size, with nothing else around it.

// Largest uncompressed size LHAExpand believes; a larger one marks a forged stream.
inline constexpr int32_t kLHAMaxExpandedSize = 256 * 1024 * 1024;

// Compresses the bytes from source's position to its end and writes the size and the bit
// stream at dest's position. The output depends on the input bytes only.
void LHACompress(TStream& source, TStream& dest);

// Reads the size at source's position, decodes the bit stream that follows (to the end of
// source) and writes that many bytes at dest's position, chunk by chunk. A damaged stream
// raises ECorruptFile "Compressed file is corrupt"; the chunks written before stay in dest.
void LHAExpand(TStream& source, TStream& dest);

}  // namespace lw
