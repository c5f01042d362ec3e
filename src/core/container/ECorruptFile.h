#pragma once

#include <stdexcept>

namespace lw {

// A container or an LZH stream failed its checks ("File is corrupt.", "Compressed file is
// corrupt"). The windows catch it by class.
class ECorruptFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace lw
