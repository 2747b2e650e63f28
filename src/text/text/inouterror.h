#pragma once

// The one exception of the text files, InOutError, its codes, and the table from errno to them.

#include <stdexcept>

namespace tul::text {

// The codes an InOutError carries. 2 to 5 have texts of their own; every other code reads
// "I/O error <code>". 100 and 101 are the classic codes of a disk read and a disk write error,
// 103 and 104 those of a file used in the wrong state.
namespace iocode {
inline constexpr int FileNotFound = 2;
inline constexpr int InvalidFilename = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int DiskReadError = 100;
inline constexpr int DiskWriteError = 101;
inline constexpr int FileNotOpen = 103;
inline constexpr int FileNotOpenForInput = 104;
}  // namespace iocode

// The one exception type for input/output errors: the code it stands for, and its message.
class InOutError : public std::runtime_error {
public:
    explicit InOutError(int code);
    int ErrorCode() const noexcept;

private:
    int code_;
};

// What the failing operation was doing, for the errors whose meaning depends on it.
// Opening for reading, reading and closing a file opened for reading are Reading; creating
// and closing a file opened for writing are Writing.
enum class IoDirection { Reading, Writing };

// errno to the code an InOutError carries, one table for every operation:
//
//   ENOENT                                  2  File not found
//   ENOTDIR, ENAMETOOLONG                   3  Invalid filename (a name or a path that cannot be)
//   EMFILE, ENFILE                          4  Too many open files
//   EACCES, EPERM, EROFS, EISDIR, ENXIO     5  File access denied (ENXIO: a socket, or a device
//                                              with nothing behind it, is no file to open)
//   EIO while Reading                     100  the device failed to read
//   EIO while Writing, ENOSPC, EDQUOT     101  the device failed to write: an I/O error on a file
//                                              being created, emptied or closed after writing, or
//                                              no room left for what was to be written (a disk or
//                                              a quota full; creating needs room too)
//   anything else                     its own  e.g. ELOOP, a link loop, is "I/O error 40"
//
// A name that leads to something other than a regular file is AccessDenied too; the text files
// raise that themselves, as no errno says it.
int OsCodeFromErrno(int err, IoDirection direction);

// Throws InOutError for the current errno; call it straight after the failing call.
[[noreturn]] void RaiseLastOsError(IoDirection direction);

}  // namespace tul::text
