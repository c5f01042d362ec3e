/*
 * Zeroes secret memory with explicit_bzero. WipeString first grows the string to its capacity, so
 * bytes beyond its length are zeroed as well.
 */
#include "core/base/Wipe.h"

#include <string.h>

namespace lw {

void WipeBytes(void* data, size_t size)
{
    if (data && size > 0)
        ::explicit_bzero(data, size);
}

void WipeString(std::string& s)
{
    s.resize(s.capacity());
    WipeBytes(s.data(), s.size());
    s.clear();
}

} // namespace lw
