/*
 * Implements the byte streams. TStream adds exact reads, chunked copying and little-endian
 * integers on top of each stream's virtual Read and Write. TMemoryStream keeps its bytes in one
 * string, with a position that may lie past the end. TFileStream reads and writes a descriptor at
 * its own position with pread and pwrite, or with write when sequential. ReadWholeFile loads a
 * bounded regular file through a TFileStream that owns the descriptor.
 */
#include "core/base/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/base/Errors.h"

namespace lw {

void TStream::ReadBuffer(void* buffer, size_t count)
{
    // A short read, including one that meets the end of the stream, is an error here, whereas Read
    // just returns fewer bytes.
    if (Read(buffer, count) != count)
        throw EStreamError("Stream read error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // Count 0 rewinds the source and takes its whole size, so the copy starts at the first byte
    // whatever the source's position was.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    char buffer[65536];
    int64_t left = count;
    while (left > 0) {
        // Copies in chunks of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928.
        const size_t chunk = static_cast<size_t>(std::min<int64_t>(left, sizeof buffer));
        // Throws if the source ends before count bytes, leaving the earlier chunks already
        // written.
        source.ReadBuffer(buffer, chunk);
        Write(buffer, chunk);
        left -= static_cast<int64_t>(chunk);
    }
    return count;
}

uint8_t TStream::ReadByte()
{
    uint8_t b;
    ReadBuffer(&b, 1);
    return b;
}

uint16_t TStream::ReadUInt16LE()
{
    uint8_t b[2];
    ReadBuffer(b, 2);
    // The first byte is the low one, so the bytes 34 12 read as 0x1234.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

int32_t TStream::ReadInt32LE()
{
    uint8_t b[4];
    ReadBuffer(b, 4);
    // Assembled unsigned and then cast, so the bytes FF FF FF FF read as -1.
    return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

void TStream::WriteUInt16LE(uint16_t value)
{
    const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    Write(b, 2);
}

void TStream::WriteInt32LE(int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Write(b, 4);
}

// --- TMemoryStream

void TMemoryStream::SetPosition(int64_t position)
{
    // A position past the end is allowed: Read then returns 0, and Write fills the gap.
    if (position < 0)
        throw EStreamError("Stream seek error");
    position_ = position;
}

size_t TMemoryStream::Read(void* buffer, size_t count)
{
    if (position_ >= Size() || count == 0)
        return 0;
    const size_t n = std::min<size_t>(count, data_.size() - static_cast<size_t>(position_));
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += static_cast<int64_t>(n);
    return n;
}

void TMemoryStream::Write(const void* buffer, size_t count)
{
    if (count == 0)
        return;
    const auto pos = static_cast<size_t>(position_);
    // At the end the bytes are appended. Otherwise the buffer grows to cover the write and any gap
    // is zero-filled: with size 4 and position 6, writing two bytes gives size 8 with bytes 4 and
    // 5 set to zero.
    if (pos == data_.size()) {
        data_.append(static_cast<const char*>(buffer), count);
    } else {
        if (pos + count > data_.size())
            data_.resize(pos + count);
        std::memcpy(data_.data() + pos, buffer, count);
    }
    position_ += static_cast<int64_t>(count);
}

void TMemoryStream::SetSize(int64_t size)
{
    if (size < 0)
        throw EStreamError("Stream size error");
    data_.resize(static_cast<size_t>(size));
    // Keeps the position within the new size, so a later read starts no further than the end.
    position_ = std::min(position_, size);
}

void TMemoryStream::Clear()
{
    data_.clear();
    position_ = 0;
}

std::string TMemoryStream::TakeBytes()
{
    // A moved-from string's content is unspecified, so it is cleared to leave an empty stream.
    std::string out = std::move(data_);
    data_.clear();
    position_ = 0;
    return out;
}

// --- TFileStream

TFileStream::TFileStream(const std::string& path, Mode mode) : path_(path)
{
    // The 0666 mode is further reduced by the process umask, and O_CLOEXEC keeps the descriptor
    // out of programs started later.
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    }
    do {
        fd_ = ::open(path.c_str(), flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0)
        throw EFileError(mode == Mode::Create ? "Cannot create" : "Cannot open", path, errno);
    struct stat st {};
    // Opening a directory read-only succeeds, so it is refused here with EISDIR; if fstat fails,
    // the open stands.
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw EFileError("Cannot open", path, EISDIR);
    }
}

TFileStream::TFileStream(int fd, std::string path, bool sequential)
    : path_(std::move(path)), fd_(fd), sequential_(sequential)
{
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TFileStream::Close()
{
    if (fd_ >= 0) {
        const int rc = ::close(fd_);
        // The descriptor is marked closed before any throw, so the destructor does not close it
        // again; an EINTR from close is not reported.
        fd_ = -1;
        if (rc != 0 && errno != EINTR)
            throw EFileError("Cannot write", path_, errno);
    }
}

int64_t TFileStream::Size() const
{
    // A sequential stream's size is the count of bytes it has written, since it cannot be stat-ed
    // for a length.
    if (sequential_)
        return position_;
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        throw EFileError("Cannot read", path_, errno);
    return st.st_size;
}

void TFileStream::SetPosition(int64_t position)
{
    // A sequential stream can only be "moved" to the position it is already at.
    if (position < 0 || (sequential_ && position != position_))
        throw EStreamError("Stream seek error");
    position_ = position;
}

size_t TFileStream::Read(void* buffer, size_t count)
{
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    if (sequential_)
        throw EFileError("Cannot read", path_, EBADF);
    while (done < count) {
        // pread at the stream's own position leaves the descriptor's offset alone. The loop
        // continues after short reads and stops at end of file, returning fewer bytes.
        const ssize_t n = ::pread(fd_, out + done, count - done, position_);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EFileError("Cannot read", path_, errno);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
        position_ += n;
    }
    return done;
}

void TFileStream::Write(const void* buffer, size_t count)
{
    size_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        // Loops until every byte is out and retries after EINTR; only the sequential write moves
        // the descriptor's offset.
        const ssize_t n = sequential_ ? ::write(fd_, in + done, count - done)
                                      : ::pwrite(fd_, in + done, count - done, position_);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EFileError("Cannot write", path_, errno);
        }
        done += static_cast<size_t>(n);
        position_ += n;
    }
}

void TFileStream::Sync()
{
    if (::fsync(fd_) != 0)
        throw EFileError("Cannot write", path_, errno);
}

std::string ReadWholeFile(const std::string& path, int64_t maxBytes)
{
    // Not blocking: a FIFO opened for reading would wait for a writer.
    int fd;
    do {
        // O_NOCTTY keeps a terminal opened here from becoming the process's controlling terminal.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw EFileError("Cannot open", path, errno);
    // The stream owns fd from here on, so every throw below closes it.
    TFileStream file(fd, path, false);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw EFileError("Cannot read", path, errno);
    if (!S_ISREG(st.st_mode))
        throw EFileError("Cannot read", path, "it is not a regular file");
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (st.st_size > maxBytes)
        throw EFileError("Cannot read", path, "it is larger than such a file can be");
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    const size_t got = file.Read(bytes.data(), bytes.size());
    // A file that shrank since fstat yields fewer bytes; one that grew is read only up to the size
    // fstat reported.
    bytes.resize(got);
    return bytes;
}

}  // namespace lw
