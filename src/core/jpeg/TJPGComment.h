#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/base/Stream.h"

namespace lw {

// A picture that cannot take the comment asked for (not a JPEG, comment too long, no place
// for it); nothing has been written.
class EJPEGRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the comment of a JPEG file and rewrites the file with a new comment, at the level
// of marker segments; the picture is never decoded.
class TJPGComment {
public:
    // A comment segment's 16-bit length counts itself.
    static constexpr size_t kMaxComment = 65533;

    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
    const std::string& Comment() const { return comment_; }
    void SetComment(std::string comment) { comment_ = std::move(comment); }

    // Sets Comment to the payload of the last comment segment ahead of the image data, or to
    // the empty string when there is none.
    void ReadComment();

    // The comment ReadComment finds, read from a stream once from its start and no further
    // than the start of the image data, in memory of one segment: for a picture that comes
    // through a pipe. Throws EJPEGRefused when the stream does not begin with FF D8, or when
    // its first 64 MiB hold no start of the image data.
    static std::string ReadCommentFrom(TStream& in);

    // Writes to dest a copy of FileName without the comment segments ahead of the image data
    // and, when Comment is not empty, with one new comment segment in front of the first
    // segment with a marker code 0xC0..0xCF. dest is replaced in one step once the copy is
    // complete (it may be FileName itself); on failure it is left as it was.
    void WriteCommentTo(const std::string& dest);

    // Rewrites FileName in place, as WriteCommentTo(FileName).
    void WriteComment();

private:
    std::string fileName_;
    std::string comment_;
};

}  // namespace lw
