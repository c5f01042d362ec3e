#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lw {

// A byte stream with a position and a size, as the container, the LZH coder, Blowfish
// and SHA-1 expect.
class TStream {
public:
    virtual ~TStream() = default;

    virtual int64_t Size() const = 0;
    virtual int64_t Position() const = 0;
    virtual void SetPosition(int64_t position) = 0;
    // Reads up to count bytes; returns how many were read (0 at the end).
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual void Write(const void* buffer, size_t count) = 0;

    // Reads exactly count bytes or throws EStreamError.
    void ReadBuffer(void* buffer, size_t count);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    // Copies count bytes from source's current position; count 0 copies all of source
    // from its first byte. Returns the number of bytes copied.
    int64_t CopyFrom(TStream& source, int64_t count);

    uint8_t ReadByte();
    uint16_t ReadUInt16LE();
    int32_t ReadInt32LE();
    void WriteByte(uint8_t value) { Write(&value, 1); }
    void WriteUInt16LE(uint16_t value);
    void WriteInt32LE(int32_t value);

    int64_t Remaining() const { return Size() - Position(); }
};

// One growable buffer, reachable directly, that can be cut to a size.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : data_(std::move(bytes)) {}

    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
    int64_t Position() const override { return position_; }
    void SetPosition(int64_t position) override;
    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    using TStream::Write;

    void SetSize(int64_t size);
    void Clear();
    void Reserve(size_t capacity) { data_.reserve(capacity); }

    const std::string& Bytes() const { return data_; }
    std::string& Bytes() { return data_; }
    char* Memory() { return data_.data(); }
    std::string TakeBytes();

private:
    std::string data_;
    int64_t position_ = 0;
};

// A file opened for the duration of one operation; closed by the destructor.
class TFileStream : public TStream {
public:
    enum class Mode { Read, Create, ReadWrite };
    TFileStream(const std::string& path, Mode mode);
    // Takes over an open descriptor. A sequential stream writes front to back with write()
    // (a FIFO, a terminal, a device): it cannot read or seek, and its size is what it wrote.
    TFileStream(int fd, std::string path, bool sequential);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Size() const override;
    int64_t Position() const override { return position_; }
    void SetPosition(int64_t position) override;
    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    using TStream::Write;

    // Flushes the file's data to the storage device.
    void Sync();
    void Close();
    int Handle() const { return fd_; }
    const std::string& Path() const { return path_; }
    bool Sequential() const { return sequential_; }

private:
    std::string path_;
    int fd_ = -1;
    int64_t position_ = 0;
    bool sequential_ = false;
};

// The whole content of a regular file of at most maxBytes. Anything else (a FIFO, a device,
// a larger file) raises EFileError without waiting or reading on.
std::string ReadWholeFile(const std::string& path, int64_t maxBytes);

// Counts what is written and keeps nothing: for measuring an output without holding it.
class TCountingStream : public TStream {
public:
    int64_t Size() const override { return size_; }
    int64_t Position() const override { return size_; }
    void SetPosition(int64_t) override {}
    size_t Read(void*, size_t) override { return 0; }
    void Write(const void*, size_t count) override { size_ += static_cast<int64_t>(count); }
    using TStream::Write;

private:
    int64_t size_ = 0;
};

}  // namespace lw
