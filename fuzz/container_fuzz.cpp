// Loads arbitrary bytes as a container, without a key, with a key and through the key
// callback (the first byte chooses): the result is a loaded container or ECorruptFile (an
// EStreamError only for fewer than 2 bytes). A container that loads must save and load
// again to the same entries.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app/Payload.h"
#include "core/base/Errors.h"
#include "core/base/Stream.h"
#include "core/container/ECorruptFile.h"
#include "core/container/EWeakKey.h"
#include "core/container/THKStreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] % 3;
    const std::string image(reinterpret_cast<const char*>(data + 1), size - 1);

    lw::THKStreams c;
    c.SetMaxExpandedSize(lw::kMaxMessageExpansion);
    if (mode == 1)
        c.SetKey("fuzz key");
    if (mode == 2)
        c.SetOnAskForKey([](lw::THKStreams&) { return std::string("fuzz key"); });
    int corruptCalls = 0;
    c.SetOnCorrupt([&](lw::THKStreams&) { ++corruptCalls; });

    lw::TMemoryStream source(image);
    try {
        c.LoadFromStream(source);
    } catch (const lw::ECorruptFile&) {
        if (corruptCalls != 1)
            std::abort();
        return 0;
    } catch (const lw::EStreamError&) {
        if (image.size() >= 2)
            std::abort();
        return 0;
    }

    lw::TMemoryStream saved;
    try {
        c.SaveToStream(saved);
    } catch (const lw::EWeakKey&) {
        return 0;  // read under a weak key, as containers written elsewhere may be
    }
    lw::THKStreams again;
    again.SetKey(c.Key());
    again.LoadFromStream(saved);
    if (again.Names() != c.Names())
        std::abort();
    for (const std::string& name : c.Names()) {
        lw::TMemoryStream a, b;
        c.GetStream(name, a);
        again.GetStream(name, b);
        if (a.Bytes() != b.Bytes())
            std::abort();
    }
    return 0;
}
