#pragma once

#include <stdexcept>
#include <string>

namespace lw {

// A stream could not deliver or take the bytes asked for (short read, bad seek).
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file layer failed; the message names the path and the operating system's reason.
class EFileError : public std::runtime_error {
public:
    EFileError(const std::string& what, const std::string& path, int errorNumber);
    EFileError(const std::string& what, const std::string& path, const std::string& reason);

    const std::string& path() const { return path_; }
    int errorNumber() const { return errno_; }

private:
    std::string path_;
    int errno_ = 0;
};

// An end of file met where more bytes were required.
class EEndOfFile : public EFileError {
public:
    explicit EEndOfFile(const std::string& path);
};

}  // namespace lw
