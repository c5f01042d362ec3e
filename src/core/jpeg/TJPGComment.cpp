#include "core/jpeg/TJPGComment.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "core/base/AtomicFile.h"
#include "core/base/Errors.h"
#include "core/base/Stream.h"

namespace lw {
namespace {

constexpr uint8_t kSOS = 0xDA;
constexpr uint8_t kCOM = 0xFE;
constexpr uint8_t kAPP2 = 0xE2;
constexpr size_t kBufferSize = 1 << 16;

bool IsInsertionMarker(uint8_t m)
{
    return (m & 0xF0) == 0xC0;
}

// Reads the segment area of a file through a small buffer; getbyte of the original.
class ByteReader {
public:
    explicit ByteReader(TFileStream& file) : file_(file), size_(file.Size()) {}

    bool AtEnd() const { return Position() >= size_; }
    int64_t Position() const { return base_ + static_cast<int64_t>(next_); }
    int64_t Size() const { return size_; }

    uint8_t GetByte()
    {
        if (next_ == fill_ && !Refill())
            throw EEndOfFile(file_.Path());
        return buffer_[next_++];
    }

    // Appends up to count bytes (fewer at the end of the file).
    void Append(std::string& out, int64_t count)
    {
        while (count > 0) {
            if (next_ == fill_ && !Refill())
                return;
            const size_t n = std::min<size_t>(fill_ - next_, static_cast<size_t>(count));
            out.append(reinterpret_cast<const char*>(buffer_.data() + next_), n);
            next_ += n;
            count -= static_cast<int64_t>(n);
        }
    }

private:
    bool Refill()
    {
        base_ += static_cast<int64_t>(fill_);
        next_ = 0;
        file_.SetPosition(base_);
        fill_ = file_.Read(buffer_.data(), buffer_.size());
        return fill_ > 0;
    }

    TFileStream& file_;
    int64_t size_;
    std::array<uint8_t, kBufferSize> buffer_{};
    int64_t base_ = 0;
    size_t next_ = 0;
    size_t fill_ = 0;
};

struct Segment {
    uint8_t marker = 0;
    uint8_t lengthHigh = 0;
    uint8_t lengthLow = 0;
    std::string payload;
};

// One step of the walk: skips to the next 0xFF, passes over fill bytes, and reads the marker
// code, the length and as much of the payload as the file holds.
Segment NextSegment(ByteReader& in)
{
    while (in.GetByte() != 0xFF) {
    }
    Segment s;
    do {
        s.marker = in.GetByte();
    } while (s.marker == 0xFF);
    s.lengthHigh = in.GetByte();
    s.lengthLow = in.GetByte();
    const int length = s.lengthHigh * 256 + s.lengthLow - 2;
    if (length > 0)
        in.Append(s.payload, length);
    return s;
}

bool WalkEnds(const ByteReader& in, const Segment& s)
{
    return in.AtEnd() || s.marker == kSOS;
}

// The index of a multi-picture file: an APP2 segment "MPF\0" followed by a TIFF-style
// header whose MP entries give the further images' offsets relative to that header.
class MPIndex {
public:
    // Locates the entry table in an APP2 payload; nothing when it is not a well-formed index.
    static std::optional<MPIndex> Find(const std::string& payload)
    {
        if (payload.size() < 8 || payload.compare(0, 4, std::string("MPF\0", 4)) != 0)
            return std::nullopt;
        MPIndex idx;
        idx.tiff_ = 4;
        const std::string order = payload.substr(4, 2);
        if (order == "II")
            idx.little_ = true;
        else if (order == "MM")
            idx.little_ = false;
        else
            return std::nullopt;
        const size_t tiffSize = payload.size() - idx.tiff_;
        auto u16 = [&](size_t at) -> std::optional<uint32_t> {
            if (at + 2 > tiffSize)
                return std::nullopt;
            return idx.Read(payload, idx.tiff_ + at, 2);
        };
        auto u32 = [&](size_t at) -> std::optional<uint32_t> {
            if (at + 4 > tiffSize)
                return std::nullopt;
            return idx.Read(payload, idx.tiff_ + at, 4);
        };
        if (u16(2) != 42u)
            return std::nullopt;
        const auto ifd = u32(4);
        if (!ifd)
            return std::nullopt;
        const auto count = u16(*ifd);
        if (!count)
            return std::nullopt;
        for (uint32_t i = 0; i < *count; ++i) {
            const size_t entry = *ifd + 2 + size_t(i) * 12;
            const auto tag = u16(entry);
            const auto type = u16(entry + 2);
            const auto n = u32(entry + 4);
            const auto where = u32(entry + 8);
            if (!tag || !type || !n || !where)
                return std::nullopt;
            if (*tag != 0xB002)
                continue;
            // MP entries: 16 bytes each; an UNDEFINED count of bytes.
            if (*type != 7 || *n % 16 != 0 || *n == 0 || size_t(*where) + *n > tiffSize)
                return std::nullopt;
            idx.entries_ = idx.tiff_ + *where;
            idx.count_ = *n / 16;
            return idx;
        }
        return std::nullopt;
    }

    // Moves the offsets of the further images by delta bytes, in the payload copy given.
    // Leaves the payload untouched when an offset would leave the 32-bit range.
    bool Shift(std::string& payload, int64_t delta) const
    {
        std::vector<std::pair<size_t, uint32_t>> updates;
        for (size_t i = 0; i < count_; ++i) {
            const size_t at = entries_ + i * 16 + 8;
            const uint32_t offset = Read(payload, at, 4);
            if (offset == 0)  // the first image: offset 0 by definition
                continue;
            const int64_t moved = int64_t(offset) + delta;
            if (moved <= 0 || moved > int64_t(UINT32_MAX))
                return false;
            updates.emplace_back(at, static_cast<uint32_t>(moved));
        }
        for (const auto& [at, value] : updates)
            Write(payload, at, value);
        return !updates.empty();
    }

private:
    uint32_t Read(const std::string& s, size_t at, int bytes) const
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const uint32_t b = static_cast<uint8_t>(s[at + (little_ ? bytes - 1 - i : i)]);
            v = (v << 8) | b;
        }
        return v;
    }

    void Write(std::string& s, size_t at, uint32_t v) const
    {
        for (int i = 0; i < 4; ++i) {
            const auto b = static_cast<char>(v >> (8 * (little_ ? i : 3 - i)));
            s[at + i] = b;
        }
    }

    size_t tiff_ = 0;
    bool little_ = true;
    size_t entries_ = 0;
    size_t count_ = 0;
};

// A FIFO would make the reading wait for a writer, a device such as /dev/zero would never
// end: only a regular file is read as a picture.
void RequireRegularFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw EFileError("Cannot read", path, errno);
    if (!S_ISREG(st.st_mode))
        throw EJPEGRefused("\"" + path + "\" is not a regular file");
}

// How far a stream is read in search of the image data. The segments ahead of it in real
// pictures (Exif data, previews, colour profiles, each split in segments of at most 64 KB) come
// to a few MB; a stream that goes on this long without image data is not a picture, and it is
// read through in well under a second. A file is bounded by its own size instead.
constexpr int64_t kMaxStreamHeaderBytes = int64_t(64) << 20;

// Reads a stream once, through a small buffer, with no way back, and no further than
// kMaxStreamHeaderBytes.
class StreamReader {
public:
    explicit StreamReader(TStream& in) : in_(in) {}

    // Nothing at the end of the stream.
    std::optional<uint8_t> GetByte()
    {
        if (next_ == fill_) {
            if (consumed_ >= kMaxStreamHeaderBytes)
                throw EJPEGRefused("no image data in the first 64 MiB: not a JPEG picture, or a damaged one");
            next_ = 0;
            fill_ = in_.Read(buffer_.data(), buffer_.size());
            consumed_ += static_cast<int64_t>(fill_);
            if (fill_ == 0)
                return std::nullopt;
        }
        return buffer_[next_++];
    }

private:
    TStream& in_;
    std::array<uint8_t, 4096> buffer_{};
    size_t next_ = 0;
    size_t fill_ = 0;
    int64_t consumed_ = 0;
};

}  // namespace

std::string TJPGComment::ReadCommentFrom(TStream& stream)
{
    StreamReader in(stream);
    const auto start0 = in.GetByte();
    const auto start1 = in.GetByte();
    if (start0 != 0xFF || start1 != 0xD8)
        throw EJPEGRefused("not a JPEG picture");
    std::string candidate;
    std::string payload;
    for (;;) {
        std::optional<uint8_t> b;
        while ((b = in.GetByte()) && *b != 0xFF) {
        }
        do {
            b = in.GetByte();
        } while (b == 0xFF);
        const auto high = in.GetByte();
        const auto low = in.GetByte();
        if (!b || !high || !low)
            break;
        const int length = *high * 256 + *low - 2;
        payload.clear();
        if (*b == kCOM) {
            for (int i = 0; i < length; ++i) {
                const auto c = in.GetByte();
                if (!c)
                    break;
                payload.push_back(static_cast<char>(*c));
            }
            candidate = payload;
            if (static_cast<int>(payload.size()) < length)
                break;
        } else {
            int i = 0;
            while (i < length && in.GetByte())
                ++i;
            if (i < length)
                break;
        }
        if (*b == kSOS)
            break;
    }
    return candidate;
}

void TJPGComment::ReadComment()
{
    RequireRegularFile(fileName_);
    TFileStream file(fileName_, TFileStream::Mode::Read);
    ByteReader in(file);
    in.GetByte();
    in.GetByte();
    std::string candidate;
    for (;;) {
        Segment s = NextSegment(in);
        if (s.marker == kCOM)
            candidate = std::move(s.payload);
        if (WalkEnds(in, s))
            break;
    }
    comment_ = std::move(candidate);
}

void TJPGComment::WriteCommentTo(const std::string& dest)
{
    if (comment_.size() > kMaxComment)
        throw EJPEGRefused("The comment of " + std::to_string(comment_.size()) +
                           " bytes is longer than a JPEG comment segment can hold (65533 bytes)");

    RequireRegularFile(fileName_);
    TFileStream source(fileName_, TFileStream::Mode::Read);
    ByteReader in(source);
    const uint8_t start0 = in.GetByte();
    const uint8_t start1 = in.GetByte();
    if (start0 != 0xFF || start1 != 0xD8)
        throw EJPEGRefused("\"" + fileName_ + "\" is not a JPEG picture");

    TAtomicFile target(dest);
    TFileStream& out = target.Stream();

    std::string header;  // the segment area as written, flushed when it grows
    int64_t flushed = 0;
    auto flush = [&] {
        out.Write(header);
        flushed += static_cast<int64_t>(header.size());
        header.clear();
    };
    header.push_back(static_cast<char>(start0));
    header.push_back(static_cast<char>(start1));

    bool inserted = false;
    struct PendingIndex {
        MPIndex index;
        std::string payload;
        int64_t inHeaderPos;   // source offset of the index header
        int64_t outHeaderPos;  // destination offset of the index header
        int64_t outPayloadPos;
    };
    std::optional<PendingIndex> mpf;

    for (;;) {
        Segment s = NextSegment(in);
        if (IsInsertionMarker(s.marker) && !inserted && !comment_.empty()) {
            const size_t length = comment_.size() + 2;
            header += "\xFF\xFE";
            header.push_back(static_cast<char>(length >> 8));
            header.push_back(static_cast<char>(length & 0xFF));
            header += comment_;
            inserted = true;
        }
        if (s.marker != kCOM) {
            header.push_back('\xFF');
            header.push_back(static_cast<char>(s.marker));
            header.push_back(static_cast<char>(s.lengthHigh));
            header.push_back(static_cast<char>(s.lengthLow));
            if (s.marker == kAPP2 && !mpf) {
                if (auto index = MPIndex::Find(s.payload)) {
                    const int64_t outPayload = flushed + static_cast<int64_t>(header.size());
                    const int64_t inPayload = in.Position() - static_cast<int64_t>(s.payload.size());
                    mpf = PendingIndex{*index, s.payload, inPayload + 4, outPayload + 4, outPayload};
                }
            }
            header += s.payload;
        }
        // An output written front to back cannot go back to fix the index: it stays in
        // the buffer until its shift is known.
        if (header.size() >= kBufferSize && !(mpf && out.Sequential()))
            flush();
        if (WalkEnds(in, s))
            break;
    }
    if (!comment_.empty() && !inserted)
        throw EJPEGRefused("\"" + fileName_ +
                           "\" has no frame segment ahead of its image data; the comment cannot be placed");
    const int64_t p = in.Position();
    const int64_t q = flushed + static_cast<int64_t>(header.size());
    if (mpf) {
        // The further images lie behind the image data, which moves by q - p; the index
        // header itself moved by its own shift.
        const int64_t delta = (q - p) - (mpf->outHeaderPos - mpf->inHeaderPos);
        if (delta != 0 && mpf->index.Shift(mpf->payload, delta)) {
            if (mpf->outPayloadPos >= flushed) {
                header.replace(static_cast<size_t>(mpf->outPayloadPos - flushed), mpf->payload.size(), mpf->payload);
            } else {
                flush();
                out.SetPosition(mpf->outPayloadPos);
                out.Write(mpf->payload);
                out.SetPosition(q);
            }
        }
    }
    flush();
    CopyFileData(source, p, out, q, in.Size() - p);
    target.Commit();
}

void TJPGComment::WriteComment()
{
    WriteCommentTo(fileName_);
}

}  // namespace lw
