#pragma once

#include <cstddef>
#include <string>

namespace lw {

// Overwrites secret bytes with zeros in a way the optimiser cannot drop, also just before
// the memory is freed or goes out of scope.
void WipeBytes(void* data, size_t size);

// Wipes the string's bytes (its whole capacity) and empties it.
void WipeString(std::string& s);

// Wipes a string holding a key when the scope ends, however it ends.
class ScopedWipe {
public:
    explicit ScopedWipe(std::string& secret)
        : secret_(secret)
    {
    }
    ~ScopedWipe() { WipeString(secret_); }
    ScopedWipe(const ScopedWipe&) = delete;
    ScopedWipe& operator=(const ScopedWipe&) = delete;

private:
    std::string& secret_;
};

} // namespace lw
