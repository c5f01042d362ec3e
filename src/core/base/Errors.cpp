/*
 * Builds each file-layer exception's message from the action, the quoted path and a reason, and
 * keeps the path and any error number for callers.
 */
#include "core/base/Errors.h"

#include <cstring>

namespace lw {

EFileError::EFileError(const std::string& what, const std::string& path, int errorNumber)
    : std::runtime_error(what + " \"" + path + "\": " + std::strerror(errorNumber)), path_(path), errno_(errorNumber)
{
}

// With a reason given as text, no operating-system error exists, so errorNumber() stays 0.
EFileError::EFileError(const std::string& what, const std::string& path, const std::string& reason)
    : std::runtime_error(what + " \"" + path + "\": " + reason), path_(path)
{
}

EEndOfFile::EEndOfFile(const std::string& path) : EFileError("Cannot read", path, std::string("unexpected end of file")) {}

}  // namespace lw
