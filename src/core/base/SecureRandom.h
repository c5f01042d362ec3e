#pragma once

#include <cstddef>
#include <cstdint>

namespace lw {

// Fills the buffer from the operating system's cryptographically secure generator.
// Throws std::system_error when the generator cannot be read.
void SecureRandomBytes(void* buffer, size_t count);

uint16_t SecureRandomUInt16();

// A uniformly drawn number in [0, bound); bound must be positive.
uint32_t SecureRandomBelow(uint32_t bound);

}  // namespace lw
