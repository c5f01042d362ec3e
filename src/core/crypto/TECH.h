#pragma once

#include "core/crypto/SHA.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lw {

// The SHA-1 context of the elliptic-curve unit: standard SHA-1 over the bytes fed to it,
// computed by the same code as TSHA.
class TECH {
public:
    TECH() { Init(); }

    void Init();
    void HashByte(uint8_t byte) { sha_.HashByte(byte); }
    void HashBuffer(const void* buffer, size_t count) { sha_.HashBuffer(buffer, count); }
    void HashString(std::string_view text) { sha_.HashString(text); }
    void Finish();
    bool Finished() const { return finished_; }
    const TSHA::TDigest& Digest() const { return sha_.Digest(); }

private:
    TSHA sha_;
    bool finished_ = false;
};

} // namespace lw
