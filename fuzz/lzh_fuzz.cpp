// Expands arbitrary bytes as an LZH stream: the result is bytes or ECorruptFile, never a
// crash, a hang or unbounded memory (the output goes to a counter, not to memory). The same
// bytes, compressed and expanded again, must come back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/app/Payload.h"
#include "core/base/Stream.h"
#include "core/container/ECorruptFile.h"
#include "core/container/LHACompress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    lw::TMemoryStream packed(bytes);
    lw::TCountingStream sink;
    try {
        lw::LHAExpand(packed, sink, lw::kMaxMessageExpansion);
        const int32_t declared = size < 4 ? 0 : static_cast<int32_t>(uint32_t(data[0]) | uint32_t(data[1]) << 8 |
                                                                      uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
        if (sink.Size() != (declared > 0 ? declared : 0))
            std::abort();
    } catch (const lw::ECorruptFile&) {
    }
    if (sink.Size() > lw::kMaxMessageExpansion)
        std::abort();

    lw::TMemoryStream plain(bytes);
    lw::TMemoryStream compressed;
    lw::LHACompress(plain, compressed);
    compressed.SetPosition(0);
    lw::TMemoryStream back;
    lw::LHAExpand(compressed, back, static_cast<int64_t>(bytes.size()));
    if (back.Bytes() != bytes)
        std::abort();
    return 0;
}
