#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/Stream.h"
#include "core/container/LHACompress.h"

namespace lw {

// A set of named byte streams turned into one byte image and back. The image is two flag
// bytes and a body: the plain image (marker, count, entries), LZH-compressed when the first
// flag says so, then Blowfish-encrypted when the second one does. Any failed check on load
// raises ECorruptFile "File is corrupt.".
class THKStreams {
public:
    // Asked for the key when an encrypted container is loaded; returns the key to use.
    using TOnAskForKey = std::function<std::string(THKStreams& sender)>;
    using TNotifyEvent = std::function<void(THKStreams& sender)>;

    static constexpr std::array<uint8_t, 2> CompressedByte = {0x20, 0x26};  // index: Compressed
    static constexpr std::array<uint8_t, 2> EncryptedByte = {0x20, 0x2A};  // index: encrypted
    static constexpr std::array<uint8_t, 8> Goodbytes = {1, 2, 3, 4, 5, 6, 7, 8};
    static constexpr size_t kMaxNameLength = 0xFFFF;  // a name's length field has 16 bits
    // The program's containers hold one entry ("MEMO1"); this leaves room for other uses and
    // stops a forged count from making a load walk through tens of thousands of entries.
    static constexpr size_t kDefaultMaxEntries = 256;

    THKStreams() = default;
    ~THKStreams();
    THKStreams(const THKStreams&) = delete;
    THKStreams& operator=(const THKStreams&) = delete;

    bool Compressed() const { return compressed_; }
    void SetCompressed(bool value) { compressed_ = value; }
    bool Encrypted() const { return encrypted_; }
    void SetEncrypted(bool value) { encrypted_ = value; }
    const std::string& Key() const { return key_; }
    void SetKey(std::string value) { key_ = std::move(value); }
    const TOnAskForKey& OnAskForKey() const { return onAskForKey_; }
    void SetOnAskForKey(TOnAskForKey handler) { onAskForKey_ = std::move(handler); }
    // The most the plain image of a container read may take once expanded; a container that
    // declares more is damaged. Readers of untrusted bytes set the bound of their own data.
    int64_t MaxExpandedSize() const { return maxExpandedSize_; }
    void SetMaxExpandedSize(int64_t value) { maxExpandedSize_ = value; }
    // The most entries a container may hold: a plain image that declares more is damaged, and
    // AddStream refuses a new entry beyond it, so every container written can be read back.
    size_t MaxEntries() const { return maxEntries_; }
    void SetMaxEntries(size_t value) { maxEntries_ = value; }
    const TNotifyEvent& OnCorrupt() const { return onCorrupt_; }
    void SetOnCorrupt(TNotifyEvent handler) { onCorrupt_ = std::move(handler); }

    // Stores a copy of all of source (from its first byte; its position ends at its end)
    // under name, replacing the data of an entry whose name compares equal ignoring case
    // (that entry keeps its spelling). An empty name or no source does nothing; a name longer
    // than kMaxNameLength, or a new entry beyond MaxEntries, raises std::length_error.
    void AddStream(const std::string& name, TStream* source);
    // Appends the entry's bytes to dest at its position, then rewinds dest (also when there
    // is no such entry). An empty name does nothing.
    void GetStream(const std::string& name, TStream& dest) const;
    void RemoveStream(const std::string& name);
    void ClearStreams();

    // Writes the container image at dest's position. Raises EWeakKey, writing nothing, when
    // the image is to be encrypted under a weak key.
    void SaveToStream(TStream& dest);
    // Reads the container image that fills source from offset 0 to its end and replaces the
    // entries. After success Key, Compressed and Encrypted describe the container read.
    void LoadFromStream(TStream& source);
    void SaveToStreamNor(TStream& dest) const;
    void LoadFromStreamNor(TStream& source);
    // The file is replaced only once the whole image is ready.
    void SaveToFile(const std::string& fileName);
    void LoadFromFile(const std::string& fileName);

    // True when stream starts with Goodbytes (read from offset 0); otherwise FoundCorrupt.
    bool CheckGood(TStream& stream);
    // Tells OnCorrupt, then raises ECorruptFile "File is corrupt.".
    [[noreturn]] void FoundCorrupt();
    static void WriteStr(const std::string& s, TStream& stream);
    static void ReadStr(TStream& stream, std::string& s);

    // The entries' names in list order, as first spelt.
    std::vector<std::string> Names() const;
    size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        std::string name;
        std::string bytes;
    };
    void Store(const std::string& name, std::string bytes);
    std::vector<Entry>::const_iterator Find(const std::string& name) const;
    void SortEntries();

    bool compressed_ = true;
    bool encrypted_ = false;
    int64_t maxExpandedSize_ = kLHAMaxExpandedSize;
    size_t maxEntries_ = kDefaultMaxEntries;
    std::string key_;
    TOnAskForKey onAskForKey_;
    TNotifyEvent onCorrupt_;
    std::vector<Entry> entries_;  // sorted by name, ignoring case
};

}  // namespace lw
