/*
 * Tests TJPGComment. It reads a JPEG's comment, and it rewrites the file with every comment
 * segment removed and one new segment, or none for an empty comment, placed in front of the first
 * segment from C0 to CF. Real fixtures and hand-made byte strings drive the segment walk through
 * PictureComment and SetPictureComment. Expected builds the exact bytes each rewrite must give.
 * Further tests force write failures, patch a multi-picture index, write into a FIFO and bound how
 * far the stream reader reads.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <future>
#include <random>

#include "core/base/AtomicFile.h"
#include "core/base/Errors.h"
#include "core/jpeg/TJPGComment.h"
#include "support/TestSupport.h"

namespace lw {
namespace {

using test::CopyFixture;
using test::ReadFileBytes;
using test::PictureComment;
using test::SetPictureComment;
using test::TempDir;
using test::WriteFileBytes;

// Builds a COM segment: marker FF FE, a big-endian length that counts its own two bytes, then the
// text. For "abc" the length is 5, written 00 05.
std::string ComSegment(const std::string& comment)
{
    const size_t n = comment.size() + 2;
    return std::string("\xFF\xFE") + char(n >> 8) + char(n & 0xFF) + comment;
}

// Sorted file names in a directory, so a leftover temporary file shows up as an extra entry.
std::vector<std::string> FilesIn(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The real pictures, with where their comments stand and where a new one goes.
struct Picture {
    const char* name;
    size_t frame;                                   // first segment 0xC0..0xCF
    std::vector<std::pair<size_t, size_t>> comments;  // [begin, end) of each comment segment
    const char* comment;                            // what ReadComment finds
};

// Offsets are facts of each fixture file. two-comments.jpg shows that the reader returns the last
// comment, not the first.
const Picture kPictures[] = {
    {"baseline.jpg", 158, {}, ""},
    {"progressive.jpg", 158, {}, ""},
    {"exif.jpg", 1622, {}, ""},
    {"icc.jpg", 686, {}, ""},
    {"two-comments.jpg", 193, {{20, 37}, {175, 193}}, "second comment"},
    {"dht-before-sof.jpg", 158, {}, ""},
    {"restart.jpg", 158, {}, ""},
    {"grayscale.jpg", 89, {}, ""},
    {"cmyk.jpg", 156, {}, ""},
    {"arithmetic.jpg", 158, {}, ""},
    {"trailing-data.jpg", 158, {}, ""},
    {"truncated.jpg", 158, {}, ""},
    {"worked-example.jpg", 96, {{20, 27}}, "old"},
};

// The original with its comment segments cut out and, when comment is not empty, the new
// segment in front of the frame segment.
std::string Expected(const Picture& p, const std::string& original, const std::string& comment)
{
    // Copies the gaps between comment segments, which must be sorted and lie before frame. For
    // worked-example.jpg: bytes 0 to 20 are kept, 20 to 27 are skipped, 27 to 96 are kept, then
    // the new segment, then everything from 96.
    std::string out;
    size_t at = 0;
    for (const auto& [begin, end] : p.comments) {
        out += original.substr(at, begin - at);
        at = end;
    }
    out += original.substr(at, p.frame - at);
    if (!comment.empty())
        out += ComSegment(comment);
    out += original.substr(p.frame);
    return out;
}

// Lets gtest name a fixture by file in failure messages instead of dumping the struct.
void PrintTo(const Picture& p, std::ostream* os)
{
    *os << p.name;
}

class RealPictures : public ::testing::TestWithParam<Picture> {};

TEST_P(RealPictures, ReadsTheLastCommentAheadOfTheImageData)
{
    EXPECT_EQ(PictureComment(test::FixturePath(GetParam().name)), GetParam().comment);
}

TEST_P(RealPictures, RewriteReplacesCommentsAndKeepsPixelsAndImageData)
{
    const Picture& p = GetParam();
    TempDir dir;
    const std::string path = CopyFixture(dir, p.name);
    const std::string original = ReadFileBytes(path);
    const auto pixelsBefore = test::Djpeg(path);

    // A 304-byte comment with a NUL inside. The loop writes it, then clears it again with an empty
    // comment on the same file.
    std::string comment = "262A" + std::string(300, 'F');
    comment[100] = '\0';  // any byte value may stand in a comment
    for (const std::string& c : {comment, std::string()}) {
        SCOPED_TRACE(c.empty() ? "empty comment" : "comment");
        SetPictureComment(path, c);
        EXPECT_EQ(ReadFileBytes(path), Expected(p, original, c));
        EXPECT_EQ(PictureComment(path), c);
        // djpeg's exit code, error text and decoded output must all match, which shows the image
        // data was carried over intact.
        const auto pixelsAfter = test::Djpeg(path);
        EXPECT_EQ(pixelsAfter.exitCode, pixelsBefore.exitCode);
        EXPECT_EQ(pixelsAfter.err, pixelsBefore.err);
        EXPECT_TRUE(pixelsAfter.out == pixelsBefore.out) << "djpeg decodes other pixels";
        if (!c.empty()) {
            // rdjpgcom, a separate reader, must find the same comment and print it with a newline.
            const auto rd = test::Rdjpgcom(path);
            EXPECT_EQ(rd.out, c + "\n") << rd.err;
        }
    }
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{p.name}) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealPictures, ::testing::ValuesIn(kPictures),
                         [](const auto& info) {
                             // Instance names use the file stem with '-' turned into '_', because
                             // gtest names allow only letters, digits and underscores.
                             std::string n = info.param.name;
                             n = n.substr(0, n.find('.'));
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

TEST(JPGComment, WorkedExampleGivesTheExactExpectedFile)
{
    TempDir dir;
    TJPGComment c;
    c.SetFileName(test::FixturePath("worked-example.jpg"));
    c.SetComment("abc");
    // Writes to a new file and compares it byte for byte with a stored expected result.
    c.WriteCommentTo(dir.File("out.jpg"));
    EXPECT_EQ(ReadFileBytes(dir.File("out.jpg")), ReadFileBytes(test::FixturePath("worked-example-abc.jpg")));
    EXPECT_EQ(c.Comment(), "abc");  // a write changes neither property
    EXPECT_EQ(c.FileName(), test::FixturePath("worked-example.jpg"));
}

TEST(JPGComment, TrailerShapedLikeACommentIsNeitherReadNorRemoved)
{
    TempDir dir;
    const std::string path = CopyFixture(dir, "trailing-data.jpg");
    const std::string original = ReadFileBytes(path);
    // An empty comment on a file with no comments must leave it byte-identical. This holds even
    // though bytes after the image end look like a COM segment.
    SetPictureComment(path, "");
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_EQ(PictureComment(path), "");
}

// Small hand-made files for the corners of the walk.
const std::string kSOF = std::string("\xFF\xC0\x00\x05\x08\x00\x01", 7);
// Minimal segments for hand-made files: a frame header, a scan header with an empty payload, and
// scan data with a stuffed FF 00, ending in FF D9.
const std::string kSOS = std::string("\xFF\xDA\x00\x02", 4);
const std::string kData = std::string("\x12\x34\xFF\x00\x56\xFF\xD9", 7);

// One hand-made input, the comment to set, and the exact bytes the file must hold afterwards.
struct WalkCase {
    const char* what;
    std::string input;
    std::string comment;
    std::string expected;
};

TEST(JPGComment, WalkCornerCases)
{
    const std::string soi = "\xFF\xD8";
    // Length fields below 2 are kept and stepped over like an empty payload. Stray bytes between
    // segments are dropped. FF fill bytes vanish. A DHT counts among C0 to CF and so takes the
    // comment in front. A length running past the end keeps its bytes. Without a frame, old
    // comments still go when the new comment is empty.
    const WalkCase cases[] = {
        {"length fields 0, 1 and 2 have an empty payload", soi + std::string("\xFF\xE0\x00\x00\xFF\xE1\x00\x01\xFF\xE2\x00\x02", 12) + kSOF + kSOS + kData,
         "x", soi + std::string("\xFF\xE0\x00\x00\xFF\xE1\x00\x01\xFF\xE2\x00\x02", 12) + ComSegment("x") + kSOF + kSOS + kData},
        {"bytes between segments are dropped", soi + "junk" + kSOF + "more" + kSOS + kData, "",
         soi + kSOF + kSOS + kData},
        {"fill bytes in front of a marker code are padding", soi + std::string("\xFF\xFF\xFF", 3) + kSOF + kSOS + kData,
         "hi", soi + ComSegment("hi") + kSOF + kSOS + kData},
        {"the comment goes in front of a DHT ahead of the frame",
         soi + std::string("\xFF\xC4\x00\x03\x01", 5) + kSOF + kSOS + kData, "c",
         soi + ComSegment("c") + std::string("\xFF\xC4\x00\x03\x01", 5) + kSOF + kSOS + kData},
        {"a segment running past the end keeps its bytes and ends the walk",
         soi + kSOF + std::string("\xFF\xE1\x01\x00", 4) + "abc", "",
         soi + kSOF + std::string("\xFF\xE1\x01\x00", 4) + "abc"},
        {"without a frame an empty comment still drops the old ones",
         soi + ComSegment("old") + kSOS + kData, "", soi + kSOS + kData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.File("p.jpg");
        WriteFileBytes(path, c.input);
        SetPictureComment(path, c.comment);
        EXPECT_EQ(ReadFileBytes(path), c.expected);
    }
}

TEST(JPGComment, EndOfFileWhileLookingForAMarkerIsAnError)
{
    // An empty file, a lone FF, SOI alone, SOI with no marker after it, and a length field cut
    // short: each ends before a marker is found.
    const std::string inputs[] = {"", "\xFF", "\xFF\xD8", "\xFF\xD8 no marker here", std::string("\xFF\xD8\xFF\xE0\x00", 5)};
    for (const auto& input : inputs) {
        TempDir dir;
        const std::string path = dir.File("p.jpg");
        WriteFileBytes(path, input);
        EXPECT_THROW(PictureComment(path), EEndOfFile) << input.size();
        // Reading reports EEndOfFile and writing reports EFileError. In either case the file is
        // unchanged and no temporary file remains.
        EXPECT_THROW(SetPictureComment(path, "x"), EFileError) << input.size();
        EXPECT_EQ(ReadFileBytes(path), input);
        EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"p.jpg"});
    }
}

TEST(JPGComment, RefusesBeforeWritingAnything)
{
    TempDir dir;
    // Refused by content, whatever the file name says.
    const std::string png = CopyFixture(dir, "not-a-jpeg.jpg");
    const std::string noFrame = dir.File("noframe.jpg");
    WriteFileBytes(noFrame, std::string("\xFF\xD8") + ComSegment("old") + kSOS + kData);
    const std::string big = CopyFixture(dir, "baseline.jpg");

    // The limit is 0xFFFF minus the two length bytes, so kMaxComment + 1 must be refused, and the
    // message names 65533. Every refusal is EJPEGRefused and happens before any byte is written.
    struct Refusal {
        std::string path;
        std::string comment;
        const char* says;
    } refusals[] = {
        {png, "abc", "not a JPEG"},
        {noFrame, "abc", "no frame segment"},
        {big, std::string(TJPGComment::kMaxComment + 1, 'A'), "65533"},
    };
    for (const auto& r : refusals) {
        const std::string before = ReadFileBytes(r.path);
        try {
            SetPictureComment(r.path, r.comment);
            ADD_FAILURE() << r.path << " was written";
        } catch (const EJPEGRefused& e) {
            EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadFileBytes(r.path), before);
    }
    // Unlike writing, reading this file gives an empty comment rather than an error.
    EXPECT_EQ(PictureComment(png), "");  // reading walks whatever it finds
    // Only the three files set up above remain, so no refusal left a temporary file.
    EXPECT_EQ(FilesIn(dir).size(), 3u);

    SetPictureComment(big, std::string(TJPGComment::kMaxComment, 'A'));  // the largest that fits
    EXPECT_EQ(PictureComment(big).size(), TJPGComment::kMaxComment);
    EXPECT_EQ(test::Djpeg(big).exitCode, 0);
}

TEST(JPGComment, WriteToAnotherFileLeavesTheSourceAndReplacesTheDestination)
{
    TempDir dir;
    const std::string src = CopyFixture(dir, "two-comments.jpg");
    const std::string before = ReadFileBytes(src);
    // dest.jpg already exists and must be replaced, not appended to.
    WriteFileBytes(dir.File("dest.jpg"), "an older file");
    TJPGComment c;
    c.SetFileName(src);
    c.SetComment("new");
    c.WriteCommentTo(dir.File("dest.jpg"));
    EXPECT_EQ(ReadFileBytes(src), before);
    EXPECT_EQ(PictureComment(dir.File("dest.jpg")), "new");
    // A destination inside a missing directory gives EFileError.
    EXPECT_THROW(c.WriteCommentTo(dir.File("no-such-folder/dest.jpg")), EFileError);
}

TEST(JPGComment, RewriteThroughASymbolicLinkChangesThePictureItPointsTo)
{
    TempDir dir;
    const std::string real = CopyFixture(dir, "baseline.jpg");
    const std::string link = dir.File("link.jpg");
    // The link must still be a link afterwards, so the rewrite lands on the target rather than
    // replacing the link.
    std::filesystem::create_symlink(real, link);
    SetPictureComment(link, "through the link");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(PictureComment(real), "through the link");
}

// A failed write leaves the picture byte-identical and no temporary file behind.
TEST(JPGComment, FailureMidwayLeavesThePictureUntouched)
{
    TempDir dir;
    const std::string path = CopyFixture(dir, "truncated.jpg");
    const std::string before = ReadFileBytes(path);

    // A file size limit makes the write fail part way through the image data.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    // SIGXFSZ is ignored so that passing the size limit fails the write call instead of killing
    // the test process.
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Half the picture's size, which the copy reaches before it is complete.
    small.rlim_cur = before.size() / 2;
    setrlimit(RLIMIT_FSIZE, &small);
    try {
        SetPictureComment(path, "abc");
        ADD_FAILURE() << "the write succeeded past the size limit";
    } catch (const EFileError& e) {
        // The error message must contain the picture's directory path.
        EXPECT_NE(std::string(e.what()).find(dir.Path().string()), std::string::npos) << e.what();
    }
    // Limit and handler are restored before the remaining reads, so those reads are not limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"truncated.jpg"});
}

TEST(JPGComment, FullFileSystemLeavesThePictureUntouched)
{
    TempDir dir;
    const std::string mountPoint = dir.File("small");
    std::filesystem::create_directory(mountPoint);
    // Mounting needs privileges, so without them the test is skipped rather than failed.
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root); full-disk case not run";
    // Unmounts when the scope ends on every path, including a failed assertion.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{mountPoint};

    const std::string path = mountPoint + "/truncated.jpg";
    WriteFileBytes(path, ReadFileBytes(test::FixturePath("truncated.jpg")));
    const std::string before = ReadFileBytes(path);
    // Leave less room than the copy needs.
    const std::string filler = mountPoint + "/filler";
    {
        std::string block(4096, 'x');
        FILE* f = fopen(filler.c_str(), "wb");
        // Fills the tmpfs until a write or flush fails. Then it frees 8 KiB, which leaves some
        // room but not enough for a full copy of the picture.
        while (f && fwrite(block.data(), 1, block.size(), f) == block.size() && fflush(f) == 0) {
        }
        if (f)
            fclose(f);
        std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - 8192);
    }
    EXPECT_THROW(SetPictureComment(path, "abc"), EFileError);
    EXPECT_EQ(ReadFileBytes(path), before);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(mountPoint))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the filler and the picture remain, so no temporary file was left behind.
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "truncated.jpg"}));
}

// A two-image file with an MP index in APP2, as stereo cameras and gain-map photos write.
// Both byte orders occur in the wild.
std::string MakeMultiPicture(const std::string& first, const std::string& second, bool bigEndian,
                             uint32_t* secondOffsetOut)
{
    // APP2 "MPF\0" + TIFF header + IFD with MPEntry (two 16-byte entries).
    auto bytes = [bigEndian](uint32_t v, int n) {
        // Writes the low n bytes of v least significant first, reversed when big-endian.
        std::string b;
        for (int i = 0; i < n; ++i)
            b += char(v >> (8 * i));
        if (bigEndian)
            std::reverse(b.begin(), b.end());
        return b;
    };
    auto u16 = [&](uint16_t v) { return bytes(v, 2); };
    auto u32 = [&](uint32_t v) { return bytes(v, 4); };
    // TIFF header: the byte-order mark, 42, and the first IFD at offset 8.
    std::string tiff = (bigEndian ? std::string("MM") : std::string("II")) + u16(42) + u32(8);
    // Header 8, entry count 2, three 12-byte entries and a 4-byte next-IFD offset: the 32-byte
    // entry table starts at 50.
    const uint32_t entriesAt = 8 + 2 + 3 * 12 + 4;
    tiff += u16(3);
    tiff += u16(0xB000) + u16(7) + u32(4) + "0100";
    tiff += u16(0xB001) + u16(4) + u32(1) + u32(2);
    // The third IFD entry points to the 32 bytes of entries at entriesAt.
    tiff += u16(0xB002) + u16(7) + u32(32) + u32(entriesAt);
    tiff += u32(0);
    // Marker and length 4, "MPF\0" 4, the IFD, and the two 16-byte entries.
    const size_t app2Size = 4 + 4 + tiff.size() + 32;
    const size_t headerPos = 2 + 18 /*APP0*/ + 4 + 4;  // where the TIFF header lands in the file
    const size_t firstSize = first.size() + app2Size;
    // Index offsets count from the TIFF header at file position 28, so the second image's offset
    // is the first image's new size minus 28.
    const uint32_t secondOffset = static_cast<uint32_t>(firstSize - headerPos);
    // The first entry gives the first image's size with offset 0. The second gives the second
    // image's size and its header-relative offset.
    tiff += u32(0x20030000) + u32(static_cast<uint32_t>(firstSize)) + u32(0) + u16(0) + u16(0);
    tiff += u32(0x00020000) + u32(static_cast<uint32_t>(second.size())) + u32(secondOffset) + u16(0) + u16(0);
    std::string app2 = "\xFF\xE2";
    app2 += char((tiff.size() + 6) >> 8);
    app2 += char((tiff.size() + 6) & 0xFF);
    app2 += std::string("MPF\0", 4) + tiff;
    *secondOffsetOut = secondOffset;
    // APP2 goes in at byte 20. This relies on the first picture opening with SOI and an 18-byte
    // APP0, as headerPos assumes.
    return first.substr(0, 20) + app2 + first.substr(20) + second;
}

TEST(JPGComment, MultiPictureOffsetsFollowTheChangeInSize)
{
    TempDir dir;
    const std::string second = ReadFileBytes(test::FixturePath("grayscale.jpg"));
    uint32_t offset = 0;
    const std::string path = dir.File("mpo.jpg");
    for (const bool bigEndian : {false, true}) {
        const std::string original =
            MakeMultiPicture(ReadFileBytes(test::FixturePath("baseline.jpg")), second, bigEndian, &offset);
        WriteFileBytes(path, original);
        // Confirms the arithmetic: header position 28 plus the offset lands exactly on the second
        // picture.
        ASSERT_EQ(original.substr(28 + offset), second);

        // The second entry's offset field, read where the index places it.
        auto secondImageOffset = [&](const std::string& file) {
            const size_t header = file.find(std::string("MPF\0", 4)) + 4;
            // Past the IFD to the entry table, over the first 16-byte entry, then 8 bytes into the
            // second entry, where its offset field sits.
            const size_t entry = header + 8 + 2 + 3 * 12 + 4 + 16 + 8;
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i)
                v = (v << 8) | uint8_t(file[entry + (bigEndian ? i : 3 - i)]);
            return std::pair{header, v};
        };
        for (const std::string& comment : {std::string(1000, 'A'), std::string("x"), std::string()}) {
            // A long comment, a short one and none each move the second image differently. Every
            // time, the patched offset must still point at it.
            SetPictureComment(path, comment);
            const std::string now = ReadFileBytes(path);
            const auto [header, at] = secondImageOffset(now);
            EXPECT_EQ(now.substr(header + at), second) << "comment of " << comment.size() << " bytes, "
                                                       << (bigEndian ? "MM" : "II");
        }
    }
    const std::string original =
        MakeMultiPicture(ReadFileBytes(test::FixturePath("baseline.jpg")), second, false, &offset);

    // A malformed index (entry table pointing past the segment) is copied as it stands.
    std::string broken = original;
    // Byte 70 (28 + 8 + 2 + two 12-byte entries + 8) is the low byte of the entry table's offset.
    // 0x7F puts that offset at 127, past the 82 bytes of TIFF data.
    broken[28 + 8 + 2 + 2 * 12 + 8] = '\x7F';
    WriteFileBytes(path, broken);
    SetPictureComment(path, "abc");
    const std::string now = ReadFileBytes(path);
    // The leading 158 bytes, which hold the whole APP2 segment, come out as they went in.
    EXPECT_EQ(now.substr(0, 158), broken.substr(0, 158));
}

// The image data is copied in chunks, each handed to the disk as it is done: whatever its
// length against the chunk's, on every road (in the kernel, through the buffer where the file
// system has no in-kernel copy, and where the disk takes no early writeback), the copy holds
// every byte in its place.
TEST(JPGComment, ImageDataOfAnyLengthIsCopiedWholeInChunks)
{
    const Picture& baseline = kPictures[0];
    const std::string original = ReadFileBytes(test::FixturePath(baseline.name));
    const int64_t imageData = static_cast<int64_t>(original.size()) - int64_t(baseline.frame);  // and a bit more
    // Each road runs in a child process with one system call made to fail with ENOSYS, or none, so
    // each fallback copy is exercised.
    const struct {
        const char* label;
        long call;  // made to fail; 0: none
    } roads[] {
        {"copy in the kernel", 0},
        {"copy through the buffer", SYS_copy_file_range},
        {"no early writeback", SYS_sync_file_range},
    };
    std::mt19937 random(7);
    // The picture's own length, one byte over a chunk, and two chunks plus an odd remainder, so
    // partial last chunks are covered.
    for (const int64_t length : {imageData, kCopyChunkBytes + 1, 2 * kCopyChunkBytes + 12345}) {
        // Behind the picture's own image data, bytes that tell every position from the others.
        std::string tail(static_cast<size_t>(length - imageData), '\0');
        // Random bytes make any byte that lands in the wrong position show up in the comparison.
        for (char& c : tail)
            c = static_cast<char>(random());
        const std::string source = original + tail;
        const std::string expected = Expected(baseline, original, "abc") + tail;
        for (const auto& road : roads) {
            TempDir dir;
            const std::string path = dir.File("picture.jpg");
            WriteFileBytes(path, source);
            // The child keeps the system-call filter away from the test process. Exit code 2 means
            // no filter could be installed, 1 a wrong copy, 0 success.
            const int code = test::InChild([&] {
                if (road.call != 0 && !test::FailSystemCall(road.call, ENOSYS))
                    return 2;
                SetPictureComment(path, "abc");
                return ReadFileBytes(path) == expected ? 0 : 1;
            });
            if (code == 2)
                GTEST_SKIP() << "the kernel refuses a seccomp filter here";
            EXPECT_EQ(code, 0) << road.label << ", " << length << " bytes";
            EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"picture.jpg"}) << road.label;
        }
    }
}

// A FIFO is written front to back: the multi-picture index, which a file gets patched after
// the fact, must be right the first time.
TEST(JPGComment, WritingIntoAFifoGivesTheBytesOfAFile)
{
    TempDir dir;
    uint32_t offset = 0;
    const std::string mpo = dir.File("mpo.jpg");
    WriteFileBytes(mpo, MakeMultiPicture(ReadFileBytes(test::FixturePath("baseline.jpg")),
                                         ReadFileBytes(test::FixturePath("grayscale.jpg")), true, &offset));
    const std::string fifo = dir.File("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& source : {mpo, CopyFixture(dir, "two-comments.jpg"), CopyFixture(dir, "exif.jpg")}) {
        TJPGComment c;
        c.SetFileName(source);
        c.SetComment(std::string(3000, 'C'));
        c.WriteCommentTo(dir.File("file.jpg"));
        // Opening a FIFO for writing blocks until a reader opens it, so the reader runs on another
        // thread first.
        auto reader = std::async(std::launch::async, [&] { return ReadFileBytes(fifo); });
        c.WriteCommentTo(fifo);
        // The bytes through the FIFO must equal those written to a regular file, including the
        // multi-picture index.
        EXPECT_TRUE(reader.get() == ReadFileBytes(dir.File("file.jpg"))) << source;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

// The stream reader finds the comment the file reader finds, in every fixture, and reads no
// further than the start of the image data: the bytes behind it are never asked for.
TEST(TJPGCommentStream, SameCommentAsTheFileReaderWithoutTheImageData)
{
    // Records the furthest position any read reached, which shows how much the reader consumed.
    class Bounded : public TMemoryStream {
    public:
        using TMemoryStream::TMemoryStream;
        size_t Read(void* buffer, size_t count) override
        {
            const size_t got = TMemoryStream::Read(buffer, count);
            furthest = std::max(furthest, Position());
            return got;
        }
        int64_t furthest = 0;
    };
    for (const char* name : {"baseline.jpg", "two-comments.jpg", "worked-example.jpg", "exif.jpg", "icc.jpg",
                             "progressive.jpg", "truncated.jpg"}) {
        TJPGComment file;
        file.SetFileName(test::FixturePath(name));
        file.ReadComment();
        const std::string bytes = test::ReadFileBytes(test::FixturePath(name));
        Bounded stream(bytes);
        EXPECT_EQ(TJPGComment::ReadCommentFrom(stream), file.Comment()) << name;
        // The allowance covers the scan marker plus one 4096-byte read beyond it.
        const size_t imageData = bytes.find("\xFF\xDA");
        EXPECT_LT(stream.furthest, static_cast<int64_t>(imageData + 4096 + 2)) << name;
    }
    TMemoryStream png(test::ReadFileBytes(test::FixturePath("not-a-jpeg.jpg")));
    // Unlike the file reader, the stream reader refuses a non-JPEG.
    EXPECT_THROW(TJPGComment::ReadCommentFrom(png), EJPEGRefused);
}

// A stream that begins FF D8 and then repeats a pattern without end, as a hostile pipe does;
// it counts what was read from it.
class EndlessStream : public TStream {
public:
    explicit EndlessStream(std::string pattern)
        : pattern_(std::move(pattern))
    {
    }
    // Size and Position both equal the bytes read so far, and SetPosition does nothing, so a
    // reader cannot seek ahead.
    int64_t Size() const override { return read; }
    int64_t Position() const override { return read; }
    void SetPosition(int64_t) override { }
    size_t Read(void* buffer, size_t count) override
    {
        auto* out = static_cast<char*>(buffer);
        for (size_t done = 0; done < count;) {
            // The first two bytes come from start_. After that the pattern repeats, indexed by
            // read - 2 modulo its size: with a 4-byte pattern, read = 7 gives pattern byte 1.
            const std::string& from = read < 2 ? start_ : pattern_;
            const size_t at = read < 2 ? static_cast<size_t>(read) : static_cast<size_t>(read - 2) % from.size();
            const size_t n = std::min(count - done, from.size() - at);
            std::memcpy(out + done, from.data() + at, n);
            done += n;
            read += static_cast<int64_t>(n);
        }
        // Always fills the whole request, so the stream never reports an end.
        return count;
    }
    void Write(const void*, size_t) override { }
    int64_t read = 0;

private:
    std::string start_ = "\xFF\xD8";
    std::string pattern_;
};

// Without image data, an endless stream is given up after 64 MiB, whether its bytes are not
// segments at all or a walk of well-formed segments that never reaches the image data; a
// header of many MB that does reach it still gives its comment.
TEST(TJPGCommentStream, EndlessStreamGivenUpWithoutImageData)
{
    // An APP1 segment with the largest length, 0xFFFF, padded out to 2 + 0xFFFF bytes, so a walk
    // steps over one whole segment at a time.
    std::string app(4, '\0');
    app[0] = '\xFF';
    app[1] = '\xE1';
    app[2] = '\xFF';
    app[3] = '\xFF';
    app.resize(2 + 0xFFFF, 'x');
    // Zero bytes that never form a marker, maximal APP1 segments, and empty APP0 segments.
    for (const std::string& pattern : { std::string(1, '\0'), app, std::string("\xFF\xE0\x00\x02", 4) }) {
        EndlessStream stream(pattern);
        EXPECT_THROW(TJPGComment::ReadCommentFrom(stream), EJPEGRefused) << pattern.size();
        EXPECT_GE(stream.read, int64_t(64) << 20);
        // The upper bound allows one 4096-byte read past 64 MiB.
        EXPECT_LE(stream.read, (int64_t(64) << 20) + 4096);
    }

    std::string large = "\xFF\xD8";
    // 160 segments of 65537 bytes, about 10 MB, stay under the limit and are followed by a comment
    // and a scan header.
    for (int i = 0; i < 160; ++i) // 10 MB of application segments
        large += app;
    large += std::string("\xFF\xFE\x00\x07", 4) + "after";
    large += std::string("\xFF\xDA\x00\x02", 4);
    TMemoryStream stream(large);
    EXPECT_EQ(TJPGComment::ReadCommentFrom(stream), "after");
}

// A picture is a regular file: a FIFO is refused without waiting for a writer.
TEST(TJPGCommentStream, FifoPictureRefused)
{
    test::TempDir dir;
    const std::string fifo = dir.File("fifo.jpg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TJPGComment jpeg;
    jpeg.SetFileName(fifo);
    // Both reading and writing refuse with EJPEGRefused instead of waiting on the FIFO, and the
    // write creates no output file.
    EXPECT_THROW(jpeg.ReadComment(), EJPEGRefused);
    EXPECT_THROW(jpeg.WriteCommentTo(dir.File("out.jpg")), EJPEGRefused);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.jpg")));
}

}  // namespace
}  // namespace lw
