#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/base/CodePage.h"

// Stored texts come from pictures and key files of any origin: whatever they hold reads as a
// text, and that text is stored again so that it reads back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = lw::FromCodePage(bytes);
    if (!lw::IsValidUtf8(text))
        std::abort();
    const std::string stored = lw::ToCodePage(text);
    if (lw::FromCodePage(stored) != text)
        std::abort();
    // Bytes read as Windows-1252 go back to the very same bytes.
    if (!bytes.starts_with(lw::kUtf8Mark) && stored != bytes)
        std::abort();
    // A text that is valid UTF-8 reads back as itself.
    if (lw::IsValidUtf8(bytes) && lw::FromCodePage(lw::ToCodePage(bytes)) != bytes)
        std::abort();
    return 0;
}
