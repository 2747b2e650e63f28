/*
 * Turns the errno of a failed call into a thrown exception, mapping it to a code first and
 * choosing the message by that code.
 */
#include "platform/inouterror.h"

#include <cerrno>
#include <string>

namespace tul::platform {
namespace {

std::string MessageFor(int code)
{
    switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    // ENOSPC, 28 on Linux, is not remapped and reads "I/O error 28".
    default: return "I/O error " + std::to_string(code);
    }
}

}  // namespace

InOutError::InOutError(int osCode) : std::runtime_error(MessageFor(osCode)), code_(osCode) {}

int InOutError::ErrorCode() const noexcept { return code_; }

int OsCodeFromErrno(int err)
{
    switch (err) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;
    default: return err;
    }
}

// errno is read before the message string is built, so an allocation there cannot change the code.
void RaiseLastOsError() { throw InOutError(OsCodeFromErrno(errno)); }

}  // namespace tul::platform
