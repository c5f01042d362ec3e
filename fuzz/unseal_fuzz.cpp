// Arbitrary bytes as a sealed key file and as a picture comment read by SHOW: an answer or a
// refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/app/Payload.h"
#include "core/container/THKStreams.h"
#include "core/keys/SealedText.h"
#include "core/base/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    (void)lw::SplitLines(lw::UnsealText(input));

    for (const auto& decoded : {lw::DecodeSymmetricComment(input), lw::DecodeAsymmetricComment(input)}) {
        if (!decoded)
            continue;
        try {
            (void)lw::OpenMessageContainer(decoded->container, "fuzz-key");
        } catch (const std::exception&) {
        }
    }
    return 0;
}
