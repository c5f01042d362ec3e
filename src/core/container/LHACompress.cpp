/*
 * Compresses a stream into a 4-byte little-endian length followed by LZ77 records over an
 * 8192-byte window, sent in blocks that each carry their own canonical Huffman codes, and expands
 * such a stream back. Encoder keeps the window's strings in a trie whose nodes are linked through
 * hash buckets. InsertNode finds the longest match at each position, Run chooses between a literal
 * and a match with one step of lookahead, Output queues the records in buf_, and SendBlock builds
 * the codes and writes the block through PutBits. Decoder reads the same block header into lookup
 * tables and trees, and DecodeChunk rebuilds the output 8192 bytes at a time in window_, which
 * also serves as the dictionary for the next chunk. LHACompress and LHAExpand each run one fresh
 * object, so no state survives between calls.
 */
#include "core/container/LHACompress.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "core/container/ECorruptFile.h"

namespace lw {
namespace {

constexpr int kDicBits = 13;
constexpr int kDicSize = 1 << kDicBits;  // 8192: window, distances 1..8192
constexpr int kMaxMatch = 256;
constexpr int kThreshold = 3;  // shortest match sent as a match
// Symbols below 256 are literal bytes; a symbol c from 256 up is a match of length c - 253, so
// length 3 is 256 and length 256 is 509.
constexpr int kNC = 256 + kMaxMatch - kThreshold + 1;  // 510 literal/length symbols
// Position symbol k is the bit length of the stored distance value p (distance - 1, at most 8191),
// so it runs from 0 to 13.
constexpr int kNP = kDicBits + 1;  // 14 position symbols
// Symbols 0, 1 and 2 code runs of zero lengths; a symbol k from 3 up codes the length k - 2 (1 to
// 16).
constexpr int kNT = 16 + 3;  // 19 code-length symbols
constexpr int kNPT = kNT;  // the two small codes share their length and code arrays
// Widths of the symbol-count fields in a block header: 9 bits hold up to 510, 5 bits up to 19 and
// 4 bits up to 14.
constexpr int kCBits = 9;
constexpr int kTBits = 5;
constexpr int kPBits = 4;
constexpr int kBlockBufferSize = 16384;
// Checked only before a new group's flag byte: at most 16359 + 1 + 8 * 3 = 16384 bytes, so eight
// three-byte matches still fit.
constexpr int kBlockCloseAt = kBlockBufferSize - 3 * 8;  // room for one more group of 8 symbols
constexpr int kIOBufferSize = 8192;
// Two window halves of 8192 bytes plus the 256-byte lookahead that a match may read past the
// second half.
constexpr int kTextSize = 2 * kDicSize + kMaxMatch;  // 16640
constexpr int kHashBase = 2 * kDicSize;  // bucket heads live at next[16384..]
// A child is found by its parent and first byte alone, so the bucket layout never shows in
// the output: twice as many buckets as nodes keep the lists short.
constexpr int kHashBits = 15;
// next_ links nodes 0 to 16383 in their bucket lists, and from index 16384 it holds the 32768
// bucket heads.
constexpr int kNextSize = kHashBase + (1 << kHashBits);
constexpr uint16_t kPercFlag = 0x8000;  // position still to be passed up to the parent
// Node 0 is never handed out because the free list starts at 1, so 0 marks an empty link or a
// missing child.
constexpr uint16_t kNil = 0;

const char* const kCorruptMessage = "Compressed file is corrupt";

[[noreturn]] void Corrupt()
{
    throw ECorruptFile(kCorruptMessage);
}

// Source streams may deliver fewer bytes than asked without being at their end.
size_t ReadFull(TStream& source, uint8_t* buffer, size_t count)
{
    // A short count means only that a read returned 0, which is taken as the end of the source.
    size_t done = 0;
    while (done < count) {
        const size_t n = source.Read(buffer + done, count - done);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// Counts significant bits: 0 gives 0, 1 gives 1, 100 gives 7 and 8191 gives 13.
int BitLength(unsigned p)
{
    return static_cast<int>(std::bit_width(p));
}

// ---------------------------------------------------------------------------------------
// Encoder

class Encoder {
public:
    Encoder(TStream& source, TStream& dest) : source_(source), dest_(dest) {}
    void Run();

private:
    // --- dictionary (trie of the window's strings)
    void InitSlide();
    uint16_t Child(int q, int c);
    void MakeChild(int q, int c, int r);
    void Split(int old);
    void InsertNode();
    void DeleteNode();
    void GetNextMatch();
    static int Hash(int q, int c)
    {
        return kHashBase + static_cast<int>((uint32_t(q) * 0x9E3779B1u + uint32_t(c) * 0x85EBCA77u) >> (32 - kHashBits));
    }

    // --- Huffman codes and blocks
    void Output(unsigned c, unsigned p);
    void SendBlock();
    int MakeTree(int n, uint16_t* freq, uint8_t* len, uint16_t* code);
    void DownHeap(int i);
    void CountLen(int node, int depth);
    void MakeLen(int root);
    void MakeCode(int n, const uint8_t* len, uint16_t* code);
    void CountTFreq();
    void WritePtLen(int n, int nbit, int iSpecial);
    void WriteCLen();
    void EncodeC(int c) { PutBits(cLen_[c], cCode_[c]); }
    void EncodeP(unsigned p);

    // --- bit writer
    void PutBits(int n, unsigned x)
    {
        bitAcc_ = (bitAcc_ << n) | x;
        bitCount_ += n;
        while (bitCount_ >= 8) {
            bitCount_ -= 8;
            PutByte(static_cast<uint8_t>(bitAcc_ >> bitCount_));
        }
    }
    void PutByte(uint8_t b)
    {
        if (outLen_ == kIOBufferSize)
            FlushOutput();
        out_[outLen_++] = b;
    }
    void FlushOutput()
    {
        dest_.Write(out_.data(), outLen_);
        outLen_ = 0;
    }

    TStream& source_;
    TStream& dest_;

    // The text buffer is zero-filled once per call: bytes past the end of the source then
    // take part in tie-breaks among equally long matches in a fixed way.
    std::array<uint8_t, kTextSize> text_{};
    // Internal nodes are 1 to 8191, leaves are text positions 8192 to 16383, and the root for
    // first byte b is 8192 + b. level_ is the length shared by every string below a node,
    // position_ is the latest text position below it, and childCount_ is its number of children.
    std::array<uint16_t, kDicSize + 256> level_{};
    std::array<uint16_t, kDicSize + 256> childCount_{};
    std::array<uint16_t, kDicSize + 256> position_{};
    // parent_, prev_ and next_ link each node into its bucket list; a leaf whose parent is kNil is
    // not in the trie.
    std::array<uint16_t, 2 * kDicSize> parent_{};
    std::array<uint16_t, 2 * kDicSize> prev_{};
    std::array<uint16_t, kNextSize> next_{};
    // avail_ heads the free list of internal nodes, chained through next_. pos_ runs from 8192 to
    // 16383; matchLen_ and matchPos_ hold the match found for it, and remainder_ counts the source
    // bytes from pos_ to the end.
    int avail_ = 1;
    int pos_ = 0;
    int matchLen_ = 0;
    int matchPos_ = 0;
    int remainder_ = 0;

    std::array<uint8_t, kBlockBufferSize> buf_{};
    // outputPos_ is the next free byte of buf_, cpos_ is the current group's flag byte, and
    // outputMask_ is the flag bit of the latest record.
    int outputPos_ = 0;
    int outputMask_ = 0;
    int cpos_ = 0;

    // Frequency arrays hold 2n - 1 entries because MakeTree stores the sums of its internal nodes,
    // numbered from n, in them.
    std::array<uint16_t, 2 * kNC - 1> cFreq_{};
    std::array<uint16_t, 2 * kNP - 1> pFreq_{};
    std::array<uint16_t, 2 * kNT - 1> tFreq_{};
    std::array<uint8_t, kNC> cLen_{};
    std::array<uint16_t, kNC> cCode_{};
    std::array<uint8_t, kNPT> ptLen_{};
    std::array<uint16_t, kNPT> ptCode_{};
    std::array<uint16_t, kNC + 1> heap_{};
    std::array<uint16_t, 2 * kNC - 1> left_{};
    std::array<uint16_t, 2 * kNC - 1> right_{};
    std::array<uint16_t, kNC> leafOrder_{};
    std::array<int, 17> lenCount_{};
    int heapSize_ = 0;
    // Set by MakeTree for DownHeap and CountLen: the frequencies of the tree being built and its
    // leaf count.
    const uint16_t* treeFreq_ = nullptr;
    int treeN_ = 0;

    // Pending bits sit in the low bitCount_ bits of bitAcc_, and there are fewer than 8 of them
    // between calls.
    uint64_t bitAcc_ = 0;
    int bitCount_ = 0;
    std::array<uint8_t, kIOBufferSize> out_{};
    size_t outLen_ = 0;
};

// Roots start with level 1 and no position, every leaf is outside the trie, internal nodes 1 to
// 8191 form the free list, and all buckets are empty.
void Encoder::InitSlide()
{
    for (int i = kDicSize; i < kDicSize + 256; ++i) {
        level_[i] = 1;
        position_[i] = kNil;
    }
    for (int i = kDicSize; i < 2 * kDicSize; ++i)
        parent_[i] = kNil;
    avail_ = 1;
    for (int i = 1; i < kDicSize - 1; ++i)
        next_[i] = static_cast<uint16_t>(i + 1);
    next_[kDicSize - 1] = kNil;
    for (int i = kHashBase; i < kNextSize; ++i)
        next_[i] = kNil;
}

uint16_t Encoder::Child(int q, int c)
{
    // Returns the first node in the bucket of (q, c) whose parent is q, or kNil when the walk runs
    // off the list.
    int r = next_[Hash(q, c)];
    parent_[kNil] = static_cast<uint16_t>(q);  // sentinel ends the walk
    while (parent_[r] != q)
        r = next_[r];
    return static_cast<uint16_t>(r);
}

void Encoder::MakeChild(int q, int c, int r)
{
    // Pushes r onto the front of the bucket list. prev_ of the front node holds the bucket head's
    // index, so unlinking can always write next_[prev_[x]].
    const int h = Hash(q, c);
    const int t = next_[h];
    next_[h] = static_cast<uint16_t>(r);
    next_[r] = static_cast<uint16_t>(t);
    prev_[t] = static_cast<uint16_t>(r);
    prev_[r] = static_cast<uint16_t>(h);
    parent_[r] = static_cast<uint16_t>(q);
    ++childCount_[q];
}

void Encoder::Split(int old)
{
    // Called when the strings at pos_ and matchPos_ agree on matchLen_ bytes and differ at the
    // next one. A free internal node takes old's place in the same bucket with level matchLen_,
    // and old and the new leaf pos_ hang below it by their differing bytes.
    const int created = avail_;
    avail_ = next_[created];
    childCount_[created] = 0;
    int t = prev_[old];
    prev_[created] = static_cast<uint16_t>(t);
    next_[t] = static_cast<uint16_t>(created);
    t = next_[old];
    next_[created] = static_cast<uint16_t>(t);
    prev_[t] = static_cast<uint16_t>(created);
    parent_[created] = parent_[old];
    level_[created] = static_cast<uint16_t>(matchLen_);
    position_[created] = static_cast<uint16_t>(pos_);
    MakeChild(created, text_[matchPos_ + matchLen_], old);
    MakeChild(created, text_[pos_ + matchLen_], pos_);
}

void Encoder::InsertNode()
{
    // Finds the longest match for the string at pos_, at most 256 bytes, and adds pos_ as a leaf.
    // On entry matchLen_ is the previous position's match length, or 0 at the start.
    int q;
    int r;
    if (matchLen_ >= 4) {
        // The string at pos continues the previous match: start from the node one step
        // below the previous match's leaf instead of from the root.
        --matchLen_;
        // matchPos_ may have been moved 8192 below pos_; OR-ing in 8192 turns it back into a leaf
        // number. The walk follows leaves replaced after a full-length match, whose next_ points
        // to their successor, until it reaches one that still has a parent.
        r = (matchPos_ + 1) | kDicSize;
        while ((q = parent_[r]) == kNil)
            r = next_[r];
        // Climbs to the deepest node whose level is below matchLen_, keeping in r the child on the
        // path.
        while (level_[q] >= matchLen_) {
            r = q;
            q = parent_[q];
        }
        int t = q;
        // Ancestors flagged as holding a stale position get pos_, and the first unflagged internal
        // node is flagged so that it passes the position on later.
        while (position_[t] & kPercFlag) {
            position_[t] = static_cast<uint16_t>(pos_);
            t = parent_[t];
        }
        if (t < kDicSize)
            position_[t] = static_cast<uint16_t>(pos_ | kPercFlag);
    } else {
        // With no useful previous match, the search starts at the root of the first byte and looks
        // for the child of the second byte.
        q = text_[pos_] + kDicSize;
        const int c = text_[pos_ + 1];
        r = Child(q, c);
        if (r == kNil) {
            MakeChild(q, c, pos_);
            // No string shares the first two bytes, so the match is 1, too short to send.
            matchLen_ = 1;
            return;
        }
        matchLen_ = 2;
    }
    for (;;) {
        int j;
        // A leaf stands for a full string and can match up to kMaxMatch; an internal node matches
        // up to its level, using its latest position.
        if (r >= kDicSize) {
            j = kMaxMatch;
            matchPos_ = r;
        } else {
            j = level_[r];
            matchPos_ = position_[r] & ~kPercFlag;
        }
        // Positions stored before the last slide refer to the upper half, so any at or above pos_
        // now lie 8192 lower: 16000 with pos_ at 8200 becomes 7808.
        if (matchPos_ >= pos_)
            matchPos_ -= kDicSize;
        const uint8_t* t1 = &text_[pos_ + matchLen_];
        const uint8_t* t2 = &text_[matchPos_ + matchLen_];
        while (matchLen_ < j) {
            if (*t1 != *t2) {
                Split(r);
                return;
            }
            ++matchLen_;
            ++t1;
            ++t2;
        }
        // Only a leaf can bring matchLen_ to 256, since every internal level is set below it.
        if (matchLen_ >= kMaxMatch)
            break;
        // The whole edge matched, so r records pos_ as its latest position and the walk steps to
        // the child for the next byte. That child's first byte is taken as equal, which is why
        // matchLen_ is incremented below.
        position_[r] = static_cast<uint16_t>(pos_);
        q = r;
        r = Child(q, *t1);
        if (r == kNil) {
            MakeChild(q, *t1, pos_);
            return;
        }
        ++matchLen_;
    }
    // A full-length match: the new leaf takes the old one's place, and the old leaf points
    // at it so that a later continuation can find its way back into the trie.
    int t = prev_[r];
    prev_[pos_] = static_cast<uint16_t>(t);
    next_[t] = static_cast<uint16_t>(pos_);
    t = next_[r];
    next_[pos_] = static_cast<uint16_t>(t);
    prev_[t] = static_cast<uint16_t>(pos_);
    parent_[pos_] = parent_[r];
    parent_[r] = kNil;
    next_[r] = static_cast<uint16_t>(pos_);
}

void Encoder::DeleteNode()
{
    // Removes leaf number pos_, the string exactly 8192 bytes behind, so the trie holds only the
    // window. Before the first slide, that leaf was never inserted and its parent is kNil.
    if (parent_[pos_] == kNil)
        return;
    int r = prev_[pos_];
    int s = next_[pos_];
    next_[r] = static_cast<uint16_t>(s);
    prev_[s] = static_cast<uint16_t>(r);
    r = parent_[pos_];
    parent_[pos_] = kNil;
    // A root is never removed.
    if (r >= kDicSize)
        return;
    if (--childCount_[r] > 1)
        return;
    // r has one child left: it goes, and its child takes its place.
    int t = position_[r] & ~kPercFlag;
    if (t >= pos_)
        t -= kDicSize;
    s = t;
    int q = parent_[r];
    int u;
    while ((u = position_[q]) & kPercFlag) {
        u &= ~kPercFlag;
        if (u >= pos_)
            u -= kDicSize;
        if (u > s)
            s = u;
        position_[q] = static_cast<uint16_t>(s | kDicSize);
        q = parent_[q];
    }
    if (q < kDicSize) {
        if (u >= pos_)
            u -= kDicSize;
        if (u > s)
            s = u;
        position_[q] = static_cast<uint16_t>(s | kDicSize | kPercFlag);
    }
    // The byte after r's level at r's latest position picks r's remaining child s. s is unlinked
    // and takes r's place in r's bucket, and r returns to the free list.
    s = Child(r, text_[t + level_[r]]);
    t = prev_[s];
    u = next_[s];
    next_[t] = static_cast<uint16_t>(u);
    prev_[u] = static_cast<uint16_t>(t);
    t = prev_[r];
    next_[t] = static_cast<uint16_t>(s);
    prev_[s] = static_cast<uint16_t>(t);
    t = next_[r];
    prev_[t] = static_cast<uint16_t>(s);
    next_[s] = static_cast<uint16_t>(t);
    parent_[s] = parent_[r];
    parent_[r] = kNil;
    next_[r] = static_cast<uint16_t>(avail_);
    avail_ = r;
}

void Encoder::GetNextMatch()
{
    --remainder_;
    // When pos_ reaches 16384, the upper half and the lookahead move down by 8192 and up to 8192
    // new bytes are read behind them. Stored positions are not rewritten; InsertNode and
    // DeleteNode adjust them as they read them.
    if (++pos_ == 2 * kDicSize) {
        // Bytes past the newly read ones keep what the move left there.
        std::memmove(&text_[0], &text_[kDicSize], kDicSize + kMaxMatch);
        remainder_ += static_cast<int>(ReadFull(source_, &text_[kDicSize + kMaxMatch], kDicSize));
        pos_ = kDicSize;
    }
    // Deleting first frees leaf number pos_ for the insert that reuses it.
    DeleteNode();
    InsertNode();
}

void Encoder::Output(unsigned c, unsigned p)
{
    // Records are queued in groups of eight behind a flag byte whose bits, from the top, mark
    // matches. A literal takes one byte; a match takes the low byte of its length symbol and the
    // two bytes of its position, high byte first. A block closes only when a new group starts, so
    // no group spans two blocks.
    outputMask_ >>= 1;
    if (outputMask_ == 0) {
        outputMask_ = 0x80;
        if (outputPos_ >= kBlockCloseAt) {
            SendBlock();
            outputPos_ = 0;
        }
        cpos_ = outputPos_++;
        buf_[cpos_] = 0;
    }
    buf_[outputPos_++] = static_cast<uint8_t>(c);
    ++cFreq_[c];
    if (c >= 256) {
        buf_[cpos_] |= static_cast<uint8_t>(outputMask_);
        buf_[outputPos_++] = static_cast<uint8_t>(p >> 8);
        buf_[outputPos_++] = static_cast<uint8_t>(p);
        // These counts feed the block's Huffman trees; a position is counted under its bit length.
        ++pFreq_[BitLength(p)];
    }
}

void Encoder::DownHeap(int i)
{
    // Sifts entry i down a 1-based min-heap of symbol and node numbers ordered by treeFreq_.
    const int k = heap_[i];
    int j;
    while ((j = 2 * i) <= heapSize_) {
        if (j < heapSize_ && treeFreq_[heap_[j]] > treeFreq_[heap_[j + 1]])
            ++j;
        if (treeFreq_[k] <= treeFreq_[heap_[j]])
            break;
        heap_[i] = heap_[j];
        i = j;
    }
    heap_[i] = static_cast<uint16_t>(k);
}

void Encoder::CountLen(int node, int depth)
{
    // Numbers below treeN_ are leaves; depths over 16 are counted as 16 for MakeLen to repair.
    if (node < treeN_) {
        ++lenCount_[std::min(depth, 16)];
        return;
    }
    CountLen(left_[node], depth + 1);
    CountLen(right_[node], depth + 1);
}

void Encoder::MakeLen(int root)
{
    lenCount_.fill(0);
    CountLen(root, 0);
    // Codes deeper than 16 were counted at 16: take leaves from there until the lengths
    // form a complete code again.
    uint32_t cum = 0;
    // This is the Kraft sum scaled by 2^16: a length-i code counts 2^(16 - i), and a complete code
    // sums to exactly 65536.
    for (int i = 16; i > 0; --i)
        cum += static_cast<uint32_t>(lenCount_[i]) << (16 - i);
    // Each pass drops one length-16 code and turns one shorter code of length i into two of length
    // i + 1. This keeps the number of codes and lowers the sum by 1.
    while (cum != (1u << 16)) {
        --lenCount_[16];
        for (int i = 15; i > 0; --i) {
            if (lenCount_[i] != 0) {
                --lenCount_[i];
                lenCount_[i + 1] += 2;
                break;
            }
        }
        --cum;
    }
}

void Encoder::MakeCode(int n, const uint8_t* len, uint16_t* code)
{
    // Builds canonical codes: the codes of each length are consecutive in symbol order and start
    // after the previous length's codes, doubled. Lengths 1, 2, 2 give 0, 10 and 11. This uses
    // lenCount_ from the MakeLen run for the same tree.
    std::array<uint32_t, 18> start{};
    for (int i = 1; i <= 16; ++i)
        start[i + 1] = (start[i] + lenCount_[i]) << 1;
    for (int i = 0; i < n; ++i) {
        if (len[i] != 0)
            code[i] = static_cast<uint16_t>(start[len[i]]++);
    }
}

int Encoder::MakeTree(int n, uint16_t* freq, uint8_t* len, uint16_t* code)
{
    // Writes len and code for the n symbols and returns the root. The root is a node number of n
    // or more, or, when fewer than two symbols are used, that symbol (0 if none) with every length
    // 0.
    treeN_ = n;
    treeFreq_ = freq;
    // Internal nodes are numbered from n and their sums are stored from freq[n] up, so freq needs
    // room for 2n - 1 entries.
    int avail = n;
    heapSize_ = 0;
    heap_[1] = 0;
    for (int i = 0; i < n; ++i) {
        len[i] = 0;
        if (freq[i] != 0)
            heap_[++heapSize_] = static_cast<uint16_t>(i);
    }
    if (heapSize_ < 2) {
        code[heap_[1]] = 0;
        return heap_[1];
    }
    for (int i = heapSize_ / 2; i >= 1; --i)
        DownHeap(i);
    int leaves = 0;
    int k;
    do {
        // Takes the two rarest entries, records leaves in the order they leave the heap, and puts
        // their sum back as a new node.
        const int i = heap_[1];
        if (i < n)
            leafOrder_[leaves++] = static_cast<uint16_t>(i);
        heap_[1] = heap_[heapSize_--];
        DownHeap(1);
        const int j = heap_[1];
        if (j < n)
            leafOrder_[leaves++] = static_cast<uint16_t>(j);
        k = avail++;
        freq[k] = static_cast<uint16_t>(freq[i] + freq[j]);
        heap_[1] = static_cast<uint16_t>(k);
        DownHeap(1);
        left_[k] = static_cast<uint16_t>(i);
        right_[k] = static_cast<uint16_t>(j);
    } while (heapSize_ > 1);
    MakeLen(k);
    // The first leaves taken from the heap (the rarest) get the longest codes.
    int next = 0;
    for (int i = 16; i > 0; --i) {
        for (int c = lenCount_[i]; c > 0; --c)
            len[leafOrder_[next++]] = static_cast<uint8_t>(i);
    }
    MakeCode(n, len, code);
    return k;
}

void Encoder::CountTFreq()
{
    // Counts how WriteCLen will send the c-code lengths, with trailing zeros trimmed. A length k
    // goes as symbol k + 2. A zero run of 1 or 2 goes as that many 0 symbols, a run of 3 to 18 as
    // symbol 1, a run of 19 as a 0 followed by a run of 18, and a run of 20 or more as symbol 2.
    std::fill_n(tFreq_.begin(), kNT, 0);
    int n = kNC;
    while (n > 0 && cLen_[n - 1] == 0)
        --n;
    int i = 0;
    while (i < n) {
        const int k = cLen_[i++];
        if (k == 0) {
            int count = 1;
            while (i < n && cLen_[i] == 0) {
                ++i;
                ++count;
            }
            if (count <= 2) {
                tFreq_[0] = static_cast<uint16_t>(tFreq_[0] + count);
            } else if (count <= 18) {
                ++tFreq_[1];
            } else if (count == 19) {
                ++tFreq_[0];
                ++tFreq_[1];
            } else {
                ++tFreq_[2];
            }
        } else {
            ++tFreq_[k + 2];
        }
    }
}

void Encoder::WritePtLen(int n, int nbit, int iSpecial)
{
    // Sends the number of lengths, with trailing zeros trimmed, in nbit bits, then each length.
    // Lengths up to 6 take 3 bits; a longer length k goes as k - 4 ones followed by a zero, so 8
    // is 11110. After the iSpecial-th length, 2 bits give how many of the lengths at indexes 3 to
    // 5 are zero and skipped.
    while (n > 0 && ptLen_[n - 1] == 0)
        --n;
    PutBits(nbit, static_cast<unsigned>(n));
    int i = 0;
    while (i < n) {
        const int k = ptLen_[i++];
        if (k <= 6)
            PutBits(3, static_cast<unsigned>(k));
        else
            PutBits(k - 3, (1u << (k - 3)) - 2);
        if (i == iSpecial) {
            while (i < 6 && ptLen_[i] == 0)
                ++i;
            PutBits(2, static_cast<unsigned>(i - 3) & 3);
        }
    }
}

void Encoder::WriteCLen()
{
    // Sends the c-code lengths with the t-code held in ptLen_ and ptCode_, so it must run before
    // the p-code overwrites them. A run of 3 to 18 zeros carries count - 3 in 4 bits, and a run of
    // 20 or more carries count - 20 in 9 bits.
    int n = kNC;
    while (n > 0 && cLen_[n - 1] == 0)
        --n;
    PutBits(kCBits, static_cast<unsigned>(n));
    int i = 0;
    while (i < n) {
        const int k = cLen_[i++];
        if (k == 0) {
            int count = 1;
            while (i < n && cLen_[i] == 0) {
                ++i;
                ++count;
            }
            if (count <= 2) {
                for (int z = 0; z < count; ++z)
                    PutBits(ptLen_[0], ptCode_[0]);
            } else if (count <= 18) {
                PutBits(ptLen_[1], ptCode_[1]);
                PutBits(4, static_cast<unsigned>(count - 3));
            } else if (count == 19) {
                PutBits(ptLen_[0], ptCode_[0]);
                PutBits(ptLen_[1], ptCode_[1]);
                PutBits(4, 15);
            } else {
                PutBits(ptLen_[2], ptCode_[2]);
                PutBits(kCBits, static_cast<unsigned>(count - 20));
            }
        } else {
            PutBits(ptLen_[k + 2], ptCode_[k + 2]);
        }
    }
}

void Encoder::EncodeP(unsigned p)
{
    // Sends the bit length of p, then the bits below its top bit: p = 100 (1100100) goes as symbol
    // 7 followed by the 6 bits 100100.
    const int c = BitLength(p);
    PutBits(ptLen_[c], ptCode_[c]);
    if (c > 1)
        PutBits(c - 1, p & (0xFFFFu >> (17 - c)));
}

void Encoder::SendBlock()
{
    // Each block is laid out as the 16-bit record count, the t-code lengths, the c-code lengths,
    // the p-code lengths and then the records. The count is the root's frequency, which is the sum
    // over all records, or the single symbol's count when only one symbol is used.
    int root = MakeTree(kNC, cFreq_.data(), cLen_.data(), cCode_.data());
    const unsigned size = cFreq_[root];
    PutBits(16, size);
    if (root >= kNC) {
        CountTFreq();
        root = MakeTree(kNT, tFreq_.data(), ptLen_.data(), ptCode_.data());
        if (root >= kNT) {
            WritePtLen(kNT, kTBits, 3);
        } else {
            PutBits(kTBits, 0);
            PutBits(kTBits, static_cast<unsigned>(root));
        }
        WriteCLen();
    } else {
        // With only one c symbol, the block sends a t count of 0 with symbol 0 and then a c count
        // of 0 with that symbol, which costs no bits per record.
        PutBits(kTBits, 0);
        PutBits(kTBits, 0);
        PutBits(kCBits, 0);
        PutBits(kCBits, static_cast<unsigned>(root));
    }
    root = MakeTree(kNP, pFreq_.data(), ptLen_.data(), ptCode_.data());
    if (root >= kNP) {
        WritePtLen(kNP, kPBits, -1);
    } else {
        PutBits(kPBits, 0);
        PutBits(kPBits, static_cast<unsigned>(root));
    }
    int pos = 0;
    unsigned flags = 0;
    // Replays buf_ as Output laid it out, reading a new flag byte every eight records.
    for (unsigned i = 0; i < size; ++i) {
        if (i % 8 == 0)
            flags = buf_[pos++];
        else
            flags <<= 1;
        if (flags & 0x80) {
            EncodeC(buf_[pos++] + 256);
            unsigned k = static_cast<unsigned>(buf_[pos++]) << 8;
            k += buf_[pos++];
            EncodeP(k);
        } else {
            EncodeC(buf_[pos++]);
        }
    }
    // Only the leaf counts are cleared; MakeTree rewrites the node sums above them.
    std::fill_n(cFreq_.begin(), kNC, 0);
    std::fill_n(pFreq_.begin(), kNP, 0);
}

void Encoder::Run()
{
    // The header holds the number of bytes left from the source's current position, stored as 0 if
    // that is negative.
    const int64_t size = source_.Size() - source_.Position();
    if (size > std::numeric_limits<int32_t>::max())
        throw std::length_error("LHACompress: source larger than 2 GiB");
    dest_.WriteInt32LE(static_cast<int32_t>(std::max<int64_t>(size, 0)));

    InitSlide();
    // The first fill reads 8192 bytes plus the lookahead into the start of the upper half.
    remainder_ = static_cast<int>(ReadFull(source_, &text_[kDicSize], kDicSize + kMaxMatch));
    matchLen_ = 0;
    pos_ = kDicSize;
    InsertNode();
    // Bytes past the end are zeros and can extend a match; the clamp keeps every match within the
    // data.
    if (matchLen_ > remainder_)
        matchLen_ = remainder_;
    while (remainder_ > 0) {
        // At the top of each pass, matchLen_ and matchPos_ belong to pos_. GetNextMatch moves to
        // pos_ + 1 before pos_'s record is chosen, so the literal is text_[pos_ - 1].
        int lastMatchLen = matchLen_;
        const int lastMatchPos = matchPos_;
        GetNextMatch();
        if (matchLen_ > remainder_)
            matchLen_ = remainder_;
        // One-step lazy matching: the previous position's match is taken only when the
        // match here is not longer.
        if (matchLen_ > lastMatchLen || lastMatchLen < kThreshold) {
            Output(text_[pos_ - 1], 0);
        } else {
            // The distance value is (old pos - match pos) - 1. A match at 8200 for pos 8300 is
            // sent with pos_ at 8301, giving 99, and the decoder copies from 100 bytes back.
            Output(static_cast<unsigned>(lastMatchLen + (256 - kThreshold)),
                   static_cast<unsigned>(pos_ - lastMatchPos - 2) & (kDicSize - 1));
            // One step was already taken, so lastMatchLen - 1 more steps bring pos_ just past the
            // match.
            while (--lastMatchLen > 0)
                GetNextMatch();
            if (matchLen_ > remainder_)
                matchLen_ = remainder_;
        }
    }
    SendBlock();
    // Seven zero bits push out any partial byte.
    PutBits(7, 0);
    FlushOutput();
}

// ---------------------------------------------------------------------------------------
// Decoder

class Decoder {
public:
    Decoder(TStream& source, TStream& dest, int64_t maxSize) : source_(source), dest_(dest), maxSize_(maxSize) {}
    void Run();

private:
    // --- bit reader: the top 16 bits of acc_ are the window of the next unread bits
    uint32_t Peek16() const { return static_cast<uint32_t>(acc_ >> 48); }
    void FillBuf(int n)
    {
        acc_ <<= n;
        bits_ -= n;
        if (bits_ < 16)
            Refill();
    }
    uint32_t GetBits(int n)
    {
        if (n == 0)
            return 0;
        const auto x = static_cast<uint32_t>(acc_ >> (64 - n));
        FillBuf(n);
        return x;
    }
    void Refill();
    void StartBits();

    // --- Huffman tables
    void ReadPtLen(int nn, int nbit, int iSpecial);
    void ReadCLen();
    void MakeTable(int nchar, const uint8_t* bitLen, int tableBits, uint16_t* table);
    int DecodeC();
    unsigned DecodeP();
    void DecodeChunk(uint8_t* out, int count);

    TStream& source_;
    TStream& dest_;
    // This is the caller's limit on the header size, checked together with kLHAMaxExpandedSize.
    int64_t maxSize_;

    std::array<uint8_t, kIOBufferSize> in_{};
    size_t inPos_ = 0;
    size_t inLen_ = 0;
    bool sourceDone_ = false;
    int64_t realBytes_ = 0;  // compressed bytes taken from source so far
    int64_t fedBytes_ = 0;  // bytes shifted into acc_, zeros after the end included
    // acc_ holds the unread bits from its top down, and bits_ counts them. FillBuf refills below
    // 16 bits, so Peek16 always sees 16 bits of data or allowed padding.
    uint64_t acc_ = 0;
    int bits_ = 0;

    std::array<uint8_t, kNC> cLen_{};
    std::array<uint16_t, 4096> cTable_{};
    std::array<uint8_t, kNPT> ptLen_{};
    std::array<uint16_t, 256> ptTable_{};
    std::array<uint16_t, 2 * kNC - 1> left_{};
    std::array<uint16_t, 2 * kNC - 1> right_{};
    // Counts the records left in the current block; 0 makes DecodeC read a new block header.
    uint16_t blockSize_ = 0;
    // Holds a match cut off at the end of a chunk: the bytes still to copy and where to copy them
    // from.
    int pendingLen_ = 0;
    int pendingSrc_ = 0;

    // Holds the output chunk and also serves as the dictionary, with positions taken modulo 8192.
    std::array<uint8_t, kDicSize> window_{};
};

// A well-formed stream never needs the window to reach further than this past its last byte.
constexpr int64_t kZeroPadBytes = 2;

void Decoder::Refill()
{
    // Adds whole bytes until more than 56 bits are held; each byte goes just below the bits
    // already there.
    while (bits_ <= 56) {
        uint8_t b = 0;
        if (inPos_ == inLen_ && !sourceDone_) {
            inLen_ = ReadFull(source_, in_.data(), in_.size());
            inPos_ = 0;
            sourceDone_ = inLen_ < in_.size();
        }
        if (inPos_ < inLen_) {
            b = in_[inPos_++];
            ++realBytes_;
        } else {
            // Past the data: zeros, but only as far as the 16-bit window may legally look.
            const int64_t consumedBits = fedBytes_ * 8 - bits_;
            // The check counts bits consumed, not bits fed, so reading ahead alone never trips it.
            // With 10 data bytes, the window may reach bit 96, which is two zero bytes past the
            // end.
            if (consumedBits + 16 > (realBytes_ + kZeroPadBytes) * 8)
                Corrupt();
        }
        acc_ |= static_cast<uint64_t>(b) << (56 - bits_);
        bits_ += 8;
        ++fedBytes_;
    }
}

void Decoder::StartBits()
{
    acc_ = 0;
    bits_ = 0;
    Refill();
}

void Decoder::MakeTable(int nchar, const uint8_t* bitLen, int tableBits, uint16_t* table)
{
    // Builds a lookup on the top tableBits bits of the window. A code of length up to tableBits
    // fills 2^(tableBits - len) entries. A longer code gets a binary tree hung from its entry,
    // with nodes numbered from nchar in left_ and right_, so any value of nchar or more is a node.
    std::array<uint32_t, 17> count{};
    std::array<uint32_t, 17> weight{};
    std::array<uint32_t, 18> start{};
    for (int i = 0; i < nchar; ++i)
        ++count[bitLen[i]];
    start[1] = 0;
    for (int i = 1; i <= 16; ++i)
        start[i + 1] = start[i] + (count[i] << (16 - i));
    // The lengths must form a complete code, so a set that over- or under-fills the code space is
    // rejected. A single used symbol also fails here, since a well-formed stream sends that case
    // in the count-0 form.
    if (start[17] != (1u << 16))
        Corrupt();

    const int jutBits = 16 - tableBits;
    int i = 1;
    for (; i <= tableBits; ++i) {
        // Short lengths move to table scale. Longer ones stay in 16-bit scale, where the top
        // tableBits bits pick the entry and the bits below them give the tree path.
        start[i] >>= jutBits;
        weight[i] = 1u << (tableBits - i);
    }
    for (; i <= 16; ++i)
        weight[i] = 1u << (16 - i);

    const uint32_t tableSize = 1u << tableBits;
    // Entries past the last short code start at 0, which is read as no subtree yet.
    for (uint32_t k = start[tableBits + 1] >> jutBits; k < tableSize; ++k)
        table[k] = 0;

    int avail = nchar;
    // This mask marks the first bit below the table index in 16-bit scale; k shifts left past it
    // at each tree step.
    const uint32_t mask = 1u << (15 - tableBits);
    for (int ch = 0; ch < nchar; ++ch) {
        const int len = bitLen[ch];
        if (len == 0)
            continue;
        const uint32_t nextCode = start[len] + weight[len];
        if (len <= tableBits) {
            for (uint32_t k = start[len]; k < nextCode; ++k)
                table[k] = static_cast<uint16_t>(ch);
        } else {
            uint32_t k = start[len];
            uint16_t* p = &table[k >> jutBits];
            for (int steps = len - tableBits; steps != 0; --steps) {
                if (*p == 0) {
                    right_[avail] = left_[avail] = 0;
                    *p = static_cast<uint16_t>(avail++);
                }
                p = (k & mask) ? &right_[*p] : &left_[*p];
                k <<= 1;
            }
            *p = static_cast<uint16_t>(ch);
        }
        start[len] = nextCode;
    }
}

void Decoder::ReadPtLen(int nn, int nbit, int iSpecial)
{
    const int n = static_cast<int>(GetBits(nbit));
    // A count of 0 is followed by the only symbol. Every length is then 0 and every entry returns
    // that symbol, so decoding it takes no bits.
    if (n == 0) {
        const int c = static_cast<int>(GetBits(nbit));
        if (c >= nn)
            Corrupt();
        std::fill_n(ptLen_.begin(), nn, 0);
        ptTable_.fill(static_cast<uint16_t>(c));
        return;
    }
    if (n > nn)
        Corrupt();
    int i = 0;
    while (i < n) {
        int c = static_cast<int>(Peek16() >> 13);
        // A 3-bit value of 7 continues in unary: each further 1 adds one, so 11110 is 8, and the
        // zero that ends it is consumed with the rest.
        if (c == 7) {
            uint32_t mask = 1u << 12;
            while (mask & Peek16()) {
                mask >>= 1;
                ++c;
            }
            if (c > 16)
                Corrupt();
        }
        FillBuf(c < 7 ? 3 : c - 3);
        ptLen_[i++] = static_cast<uint8_t>(c);
        // After the iSpecial-th length, 2 bits give a count of zero lengths to insert.
        if (i == iSpecial) {
            int z = static_cast<int>(GetBits(2));
            while (--z >= 0)
                ptLen_[i++] = 0;
        }
    }
    while (i < nn)
        ptLen_[i++] = 0;
    MakeTable(nn, ptLen_.data(), 8, ptTable_.data());
}

void Decoder::ReadCLen()
{
    const int n = static_cast<int>(GetBits(kCBits));
    if (n == 0) {
        const int c = static_cast<int>(GetBits(kCBits));
        if (c >= kNC)
            Corrupt();
        cLen_.fill(0);
        cTable_.fill(static_cast<uint16_t>(c));
        return;
    }
    if (n > kNC)
        Corrupt();
    int i = 0;
    while (i < n) {
        // Decodes one t symbol: 0 is one zero length, 1 a run of 3 to 18 zeros, 2 a run of 20 to
        // 531 zeros, and k from 3 up the length k - 2.
        int c = ptTable_[Peek16() >> 8];
        if (c >= kNT) {
            uint32_t mask = 1u << 7;
            do {
                c = (Peek16() & mask) ? right_[c] : left_[c];
                mask >>= 1;
            } while (c >= kNT);
        }
        FillBuf(ptLen_[c]);
        if (c <= 2) {
            int run;
            if (c == 0)
                run = 1;
            else if (c == 1)
                run = static_cast<int>(GetBits(4)) + 3;
            else
                run = static_cast<int>(GetBits(kCBits)) + 20;
            if (i + run > kNC)
                Corrupt();
            while (--run >= 0)
                cLen_[i++] = 0;
        } else {
            cLen_[i++] = static_cast<uint8_t>(c - 2);
        }
    }
    while (i < kNC)
        cLen_[i++] = 0;
    MakeTable(kNC, cLen_.data(), 12, cTable_.data());
}

int Decoder::DecodeC()
{
    if (blockSize_ == 0) {
        // A new block starts here, with its record count and three codes read in the order
        // SendBlock writes them.
        blockSize_ = static_cast<uint16_t>(GetBits(16));
        ReadPtLen(kNT, kTBits, 3);
        ReadCLen();
        ReadPtLen(kNP, kPBits, -1);
    }
    --blockSize_;  // a block size of 0 wraps: 65536 symbols, as the classic decoder reads it
    // The top 12 bits index cTable_; a longer code continues in the tree from the 13th bit.
    int j = cTable_[Peek16() >> 4];
    if (j >= kNC) {
        uint32_t mask = 1u << 3;
        do {
            j = (Peek16() & mask) ? right_[j] : left_[j];
            mask >>= 1;
        } while (j >= kNC);
    }
    FillBuf(cLen_[j]);
    return j;
}

unsigned Decoder::DecodeP()
{
    int j = ptTable_[Peek16() >> 8];
    if (j >= kNP) {
        uint32_t mask = 1u << 7;
        do {
            j = (Peek16() & mask) ? right_[j] : left_[j];
            mask >>= 1;
        } while (j >= kNP);
    }
    FillBuf(ptLen_[j]);
    // This inverts EncodeP: symbol j gives 2^(j - 1) plus j - 1 further bits, so 7 followed by 36
    // is 100.
    if (j == 0)
        return 0;
    return (1u << (j - 1)) + GetBits(j - 1);
}

// Copies a match byte by byte in effect: a source less than 8 bytes behind its destination
// repeats what the copy has just written, so only such copies go one byte at a time.
inline void CopyMatch(uint8_t* d, const uint8_t* s, int len)
{
    if (s > d || d - s >= 8) {
        for (; len >= 8; len -= 8, d += 8, s += 8) {
            uint64_t v;
            std::memcpy(&v, s, 8);
            std::memcpy(d, &v, 8);
        }
    }
    while (len-- > 0)
        *d++ = *s++;
}

void Decoder::DecodeChunk(uint8_t* out, int count)
{
    constexpr int kMask = kDicSize - 1;
    int r = 0;
    // Finishes a match that the previous chunk cut off.
    while (pendingLen_ > 0) {
        out[r] = out[pendingSrc_];
        pendingSrc_ = (pendingSrc_ + 1) & kMask;
        --pendingLen_;
        if (++r == count)
            return;
    }
    for (;;) {
        const int c = DecodeC();
        if (c < 256) {
            out[r] = static_cast<uint8_t>(c);
            if (++r == count)
                return;
            continue;
        }
        // Converts the length symbol to a length, so 300 gives 47. The source wraps modulo 8192,
        // so at r = 10 a distance value of 99 copies from 8102, a byte the previous chunk left in
        // place.
        int len = c - (256 - kThreshold);
        int src = (r - static_cast<int>(DecodeP()) - 1) & kMask;
        // The fast path runs when the match ends inside this chunk and its source does not wrap
        // past the window's end. Otherwise bytes go one at a time, and a match that reaches the
        // chunk's end leaves its rest pending.
        if (r + len < count && src + len <= kDicSize) {
            CopyMatch(out + r, out + src, len);
            r += len;
            continue;
        }
        while (len-- > 0) {
            out[r] = out[src];
            src = (src + 1) & kMask;
            if (++r == count) {
                pendingLen_ = len;
                pendingSrc_ = src;
                return;
            }
        }
    }
}

void Decoder::Run()
{
    uint8_t sizeBytes[4];
    if (ReadFull(source_, sizeBytes, 4) != 4)
        Corrupt();
    const auto size = static_cast<int32_t>(uint32_t(sizeBytes[0]) | (uint32_t(sizeBytes[1]) << 8) |
                                           (uint32_t(sizeBytes[2]) << 16) | (uint32_t(sizeBytes[3]) << 24));
    // A size of 0 or below yields no output and reads nothing after the header.
    if (size > kLHAMaxExpandedSize || size > maxSize_)
        Corrupt();
    if (size <= 0)
        return;
    StartBits();
    int64_t remaining = size;
    while (remaining > 0) {
        // Each chunk of up to 8192 bytes is written out before window_ is overwritten by the next
        // one.
        const int count = static_cast<int>(std::min<int64_t>(remaining, kDicSize));
        DecodeChunk(window_.data(), count);
        dest_.Write(window_.data(), static_cast<size_t>(count));
        remaining -= count;
    }
}

}  // namespace

void LHACompress(TStream& source, TStream& dest)
{
    // The encoder's tables take over 250 KB, so it is allocated on the heap.
    auto encoder = std::make_unique<Encoder>(source, dest);
    encoder->Run();
}

void LHAExpand(TStream& source, TStream& dest, int64_t maxSize)
{
    // Each call decodes with a fresh decoder, so no bit or window state carries over from an
    // earlier stream.
    auto decoder = std::make_unique<Decoder>(source, dest, maxSize);
    decoder->Run();
}

}  // namespace lw
