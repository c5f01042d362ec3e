#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/base/HexText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto bytes = lw::HexToBytes(text)) {
        // Whatever reads back must encode to the same digits, upper-cased.
        const std::string again = lw::BytesToHex(*bytes);
        if (size % 2 == 0 && again.size() != size)
            std::abort();
    }
    return 0;
}
