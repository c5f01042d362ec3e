/*
 * Fills buffers from getrandom, retrying after EINTR and continuing after short reads, and builds
 * 16-bit and bounded 32-bit numbers from those bytes.
 */
#include "core/base/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace lw {

void SecureRandomBytes(void* buffer, size_t count)
{
    auto* p = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        const ssize_t n = ::getrandom(p, count, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        p += n;
        count -= static_cast<size_t>(n);
    }
}

uint16_t SecureRandomUInt16()
{
    uint16_t v;
    SecureRandomBytes(&v, sizeof v);
    return v;
}

uint32_t SecureRandomBelow(uint32_t bound)
{
    // Rejection sampling keeps every value equally likely.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    uint32_t v;
    // With bound 10 the limit is 4294967290: the six highest values are drawn again, which leaves
    // 429496729 values for each remainder.
    do {
        SecureRandomBytes(&v, sizeof v);
    } while (v >= limit);
    return v % bound;
}

}  // namespace lw
