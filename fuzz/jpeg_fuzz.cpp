// Walks arbitrary bytes as a picture: reading the comment and rewriting it must end in a
// result or an exception, never a crash; a rewrite that succeeds must read back.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/base/Errors.h"
#include "core/jpeg/TJPGComment.h"

namespace {

std::string TempFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/lanternwick-fuzz-XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        return std::string(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string source = TempFolder() + "/in.jpg";
    const std::string dest = TempFolder() + "/out.jpg";
    FILE* f = std::fopen(source.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    lw::TJPGComment c;
    c.SetFileName(source);
    try {
        c.ReadComment();
    } catch (const lw::EFileError&) {
    }
    const std::string comment = size > 0 ? std::string(reinterpret_cast<const char*>(data), size % 97) : "x";
    c.SetComment(comment);
    try {
        c.WriteCommentTo(dest);
        lw::TJPGComment back;
        back.SetFileName(dest);
        back.ReadComment();
        // A stop at the first segment's end can hide the new comment only when it has none.
        if (back.Comment() != comment && !comment.empty())
            std::abort();
    } catch (const lw::EFileError&) {
    } catch (const lw::EJPEGRefused&) {
    }
    return 0;
}
