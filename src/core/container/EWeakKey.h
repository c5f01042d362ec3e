#pragma once

#include <stdexcept>

namespace lw {

// The key fails Blowfish's weak-key test: the cipher would be skipped and the container
// stored in plain text behind a flag that says "encrypted". Nothing has been written.
class EWeakKey : public std::runtime_error {
public:
    EWeakKey()
        : std::runtime_error("The key is weak for Blowfish and would leave the data unencrypted; choose another key")
    {
    }
};

}  // namespace lw
