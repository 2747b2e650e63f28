#pragma once

#include <stdexcept>

namespace tul::platform {

// The one exception type for input/output errors: the OS code it stands for, and its message.
// Codes 2 to 5 have their own texts; any other reads "I/O error <code>".
class InOutError : public std::runtime_error {
public:
    explicit InOutError(int osCode);
    int ErrorCode() const noexcept;

private:
    int code_;
};

// errno to the code an InOutError carries: the four errors with their own messages get
// 2 (not found), 3 (invalid name), 4 (too many open files) or 5 (access denied); any other errno is kept.
int OsCodeFromErrno(int err);

// Throws InOutError for the current errno; call it straight after the failing call.
[[noreturn]] void RaiseLastOsError();

}  // namespace tul::platform
