/*
 * Turns a failed system call's errno into an InOutError: RaiseLastOsError reads errno,
 * OsCodeFromErrno maps it to a code, and the constructor derives the message from that code alone.
 */
#include "text/inouterror.h"

#include <cerrno>
#include <string>

namespace tul::text {
namespace {

std::string MessageFor(int code)
{
    switch (code) {
    case iocode::FileNotFound: return "File not found";
    case iocode::InvalidFilename: return "Invalid filename";
    case iocode::TooManyOpenFiles: return "Too many open files";
    case iocode::AccessDenied: return "File access denied";
    default: return "I/O error " + std::to_string(code);
    }
}

}  // namespace

InOutError::InOutError(int code) : std::runtime_error(MessageFor(code)), code_(code) {}

int InOutError::ErrorCode() const noexcept { return code_; }

int OsCodeFromErrno(int err, IoDirection direction)
{
    switch (err) {
    case ENOENT: return iocode::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return iocode::InvalidFilename;
    case EMFILE:
    case ENFILE: return iocode::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENXIO: return iocode::AccessDenied;
    // The only case that depends on direction: EIO gives 100 while Reading and 101 while Writing.
    case EIO: return direction == IoDirection::Reading ? iocode::DiskReadError : iocode::DiskWriteError;
    case ENOSPC:
#ifdef EDQUOT  // not every C library has disk quotas
    case EDQUOT:
#endif
        return iocode::DiskWriteError;
    default: return err;
    }
}

// errno is read as an argument, before the exception and its message string are built, so their
// allocations cannot alter the code.
void RaiseLastOsError(IoDirection direction) { throw InOutError(OsCodeFromErrno(errno, direction)); }

}  // namespace tul::text
