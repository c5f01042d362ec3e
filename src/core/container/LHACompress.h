#pragma once

#include <cstdint>

#include "core/base/Stream.h"

namespace lw {

// LZSS over an 8 KiB window with static Huffman codes per block: the -lh5- bit stream of
// LHA archives behind a 4-byte little-endian uncompressed size, with nothing else around it.

// Largest uncompressed size the format itself allows; callers pass the bound their own data
// needs, which is far smaller.
inline constexpr int32_t kLHAMaxExpandedSize = 256 * 1024 * 1024;

// Compresses the bytes from source's position to its end and writes the size and the bit
// stream at dest's position. The output depends on the input bytes only.
void LHACompress(TStream& source, TStream& dest);

// Reads the size at source's position, decodes the bit stream that follows (to the end of
// source) and writes that many bytes at dest's position, chunk by chunk. A damaged stream
// raises ECorruptFile "Compressed file is corrupt"; the chunks written before stay in dest.
// A declared size above maxSize (or kLHAMaxExpandedSize) is damage too: nothing is decoded,
// so a few forged bytes cannot claim time or memory beyond what the caller's data needs.
void LHAExpand(TStream& source, TStream& dest, int64_t maxSize);

}  // namespace lw
