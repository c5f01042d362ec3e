#include "core/container/THKStreams.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/base/AtomicFile.h"
#include "core/base/Errors.h"
#include "core/base/Wipe.h"
#include "core/container/Blowfish.h"
#include "core/container/ECorruptFile.h"
#include "core/container/EWeakKey.h"
#include "core/container/LHACompress.h"

namespace lw {
namespace {

unsigned char Fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Case-insensitive order of names. For the ASCII letters and digits that names are made of,
// it agrees with a locale-aware comparison; other bytes compare by value.
int CompareNames(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = Fold(static_cast<unsigned char>(a[i]));
        const unsigned char y = Fold(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::string ReadRest(TStream& source)
{
    std::string bytes;
    const int64_t left = source.Remaining();
    if (left > 0)
        bytes.resize(static_cast<size_t>(left));
    source.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace

THKStreams::~THKStreams()
{
    WipeString(key_);
}

std::vector<THKStreams::Entry>::const_iterator THKStreams::Find(const std::string& name) const
{
    auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                               [](const Entry& e, const std::string& n) { return CompareNames(e.name, n) < 0; });
    if (it != entries_.end() && CompareNames(it->name, name) == 0)
        return it;
    return entries_.end();
}

void THKStreams::Store(const std::string& name, std::string bytes)
{
    auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                               [](const Entry& e, const std::string& n) { return CompareNames(e.name, n) < 0; });
    if (it != entries_.end() && CompareNames(it->name, name) == 0)
        it->bytes = std::move(bytes);
    else if (entries_.size() >= maxEntries_)
        throw std::length_error("A container holds at most " + std::to_string(maxEntries_) + " streams");
    else
        entries_.insert(it, Entry{name, std::move(bytes)});
}

// Puts entries read in any order into the list's order. Names that compare equal become one
// entry, as AddStream would have made them: the first spelling with the last data.
void THKStreams::SortEntries()
{
    const auto less = [](const Entry& a, const Entry& b) { return CompareNames(a.name, b.name) < 0; };
    std::stable_sort(entries_.begin(), entries_.end(), less);
    std::vector<Entry> merged;
    merged.reserve(entries_.size());
    for (Entry& e : entries_) {
        if (!merged.empty() && CompareNames(merged.back().name, e.name) == 0)
            merged.back().bytes = std::move(e.bytes);
        else
            merged.push_back(std::move(e));
    }
    entries_ = std::move(merged);
}

void THKStreams::AddStream(const std::string& name, TStream* source)
{
    if (name.empty() || !source)
        return;
    if (name.size() > kMaxNameLength)
        throw std::length_error("A stream name is limited to 65535 bytes");
    TMemoryStream copy;
    copy.CopyFrom(*source, 0);
    Store(name, copy.TakeBytes());
}

void THKStreams::GetStream(const std::string& name, TStream& dest) const
{
    if (name.empty())
        return;
    auto it = Find(name);
    if (it != entries_.end())
        dest.Write(it->bytes);
    dest.SetPosition(0);
}

void THKStreams::RemoveStream(const std::string& name)
{
    if (name.empty())
        return;
    auto it = Find(name);
    if (it != entries_.end())
        entries_.erase(it);
}

void THKStreams::ClearStreams()
{
    entries_.clear();
}

std::vector<std::string> THKStreams::Names() const
{
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const Entry& e : entries_)
        names.push_back(e.name);
    return names;
}

void THKStreams::WriteStr(const std::string& s, TStream& stream)
{
    if (s.size() > kMaxNameLength)
        throw std::length_error("A stream name is limited to 65535 bytes");
    stream.WriteUInt16LE(static_cast<uint16_t>(s.size()));
    stream.Write(s);
}

void THKStreams::ReadStr(TStream& stream, std::string& s)
{
    const uint16_t length = stream.ReadUInt16LE();
    if (length > stream.Remaining())
        throw EStreamError("Stream read error");
    std::string bytes(length, '\0');
    stream.ReadBuffer(bytes.data(), bytes.size());
    s = std::move(bytes);
}

void THKStreams::SaveToStreamNor(TStream& dest) const
{
    dest.Write(Goodbytes.data(), Goodbytes.size());
    dest.WriteInt32LE(static_cast<int32_t>(entries_.size()));
    for (const Entry& e : entries_) {
        if (e.bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            throw std::length_error("A stream of the container is limited to 2 GiB");
        WriteStr(e.name, dest);
        dest.WriteInt32LE(static_cast<int32_t>(e.bytes.size()));
        dest.Write(e.bytes);
    }
}

void THKStreams::SaveToStream(TStream& dest)
{
    TMemoryStream raw;
    SaveToStreamNor(raw);
    raw.SetPosition(0);
    TMemoryStream data;
    if (compressed_)
        LHACompress(raw, data);
    else
        data.Bytes() = raw.TakeBytes();
    const bool encrypt = encrypted_ && !key_.empty();
    if (encrypt && !EncryptStream(data, key_))
        throw EWeakKey();
    // Written only once complete, so that a failure leaves dest as it was.
    dest.WriteByte(CompressedByte[compressed_]);
    dest.WriteByte(EncryptedByte[encrypt]);
    dest.Write(data.Bytes());
}

void THKStreams::LoadFromStream(TStream& source)
{
    std::string workingKey = key_;
    ScopedWipe wipeWorkingKey(workingKey);
    source.SetPosition(0);
    const uint8_t compressedFlag = source.ReadByte();
    const uint8_t encryptedFlag = source.ReadByte();
    const bool compressed = compressedFlag == CompressedByte[1];
    const bool encrypted = encryptedFlag == EncryptedByte[1];
    TMemoryStream data(ReadRest(source));

    bool failed = false;
    if (encrypted) {
        if (onAskForKey_)
            workingKey = onAskForKey_(*this);
        // A weak key skips the cipher here as it did when the container was written.
        try {
            DecryptStream(data, workingKey);
        } catch (...) {
            failed = true;
        }
        if (failed)
            FoundCorrupt();
    }
    // An uncompressed body must show the marker before anything in it is believed.
    if (!compressed)
        CheckGood(data);

    data.SetPosition(0);
    TMemoryStream raw;
    if (compressed) {
        try {
            LHAExpand(data, raw, maxExpandedSize_);
        } catch (...) {
            failed = true;
        }
        if (failed)
            FoundCorrupt();
    } else {
        raw.Bytes() = data.TakeBytes();
    }
    LoadFromStreamNor(raw);

    WipeString(key_);
    key_ = workingKey;
    compressed_ = compressed;
    encrypted_ = encrypted;
}

void THKStreams::LoadFromStreamNor(TStream& source)
{
    CheckGood(source);
    ClearStreams();
    source.SetPosition(8);
    // Entries are appended as read: the list's own order is the order they were saved in, so
    // a real image costs one comparison an entry, and any other order one sort at the end.
    // The list is in order on every way out, also when the image turns out damaged.
    bool inOrder = true;
    struct SortOnExit {
        THKStreams& self;
        const bool& inOrder;
        ~SortOnExit()
        {
            if (!inOrder)
                self.SortEntries();
        }
    } sortOnExit{*this, inOrder};
    // A plain image that ends inside an entry, or an entry that claims more bytes than are
    // left, is damaged: it must not turn into a read error or a huge allocation.
    try {
        const int32_t count = source.ReadInt32LE();
        if (count > 0 && static_cast<uint64_t>(count) > maxEntries_)
            FoundCorrupt();
        for (int32_t i = 0; i < count; ++i) {
            std::string name;
            ReadStr(source, name);
            const int32_t size = source.ReadInt32LE();
            if (size < 0 || size > source.Remaining())
                FoundCorrupt();
            std::string bytes(static_cast<size_t>(size), '\0');
            source.ReadBuffer(bytes.data(), bytes.size());
            if (name.empty())
                continue;
            if (!entries_.empty() && CompareNames(entries_.back().name, name) >= 0)
                inOrder = false;
            entries_.push_back(Entry{std::move(name), std::move(bytes)});
        }
    } catch (const EStreamError&) {
        FoundCorrupt();
    }
}

void THKStreams::SaveToFile(const std::string& fileName)
{
    TMemoryStream image;
    SaveToStream(image);
    ReplaceFileContents(fileName, image.Bytes());
}

void THKStreams::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, TFileStream::Mode::Read);
    LoadFromStream(file);
}

bool THKStreams::CheckGood(TStream& stream)
{
    stream.SetPosition(0);
    uint8_t marker[8] = {};
    const size_t n = stream.Read(marker, sizeof marker);
    if (n < sizeof marker || !std::equal(Goodbytes.begin(), Goodbytes.end(), marker))
        FoundCorrupt();
    return true;
}

void THKStreams::FoundCorrupt()
{
    if (onCorrupt_)
        onCorrupt_(*this);
    throw ECorruptFile("File is corrupt.");
}

}  // namespace lw
