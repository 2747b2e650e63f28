#pragma once

// What the tests ask of the system they run on, answered by the system itself: one source file
// per system (system_posix.cpp, system_win32.cpp).

#include <QByteArrayView>
#include <QString>

namespace tul::testsupport {

// The number of descriptors (POSIX: entries of /proc/self/fd) or handles (Windows) this process
// has open, or -1 if it cannot be told. Compare two counts taken in the same process.
int OpenFdCount();

// The threads this process has now (POSIX: entries of /proc/self/task; Windows: the threads a
// snapshot of the system lists for it), or -1 if it cannot be told.
int ThreadCount();

// What this process holds of memory, in bytes; -1 where a figure cannot be told.
struct MemoryUse {
    // What the allocator has handed out and not had back: POSIX the main heap and its large
    // blocks, as mallinfo2 counts them (the window's thread allocates there; other threads have
    // heaps of their own), or all live bytes under AddressSanitizer; Windows the busy blocks of
    // all the process's heaps.
    long long heapInUse = -1;
    // The pages resident in memory (POSIX: RSS, unknown under AddressSanitizer, whose quarantine
    // holds freed memory a while; Windows: the working set).
    long long resident = -1;
};
MemoryUse CurrentMemoryUse();

// The system's own Windows-1251 conversion, a reference that shares nothing with the program's
// table: ICU through Qt on Linux, MultiByteToWideChar on Windows. *error is set when the system
// has no such conversion or a byte did not convert.
QString SystemWindows1251(QByteArrayView bytes, bool* error);

// A file's modification time as precisely as the system keeps it (POSIX: to the nanosecond,
// following links; Windows: in 100-nanosecond steps), as text; "(no file)" if it cannot be
// looked at.
QString ModificationTime(const QString& path);

// Sets the access and modification times of `path` to one moment long past, so that a later
// change to either shows.
bool SetTimesInThePast(const QString& path);

// Makes `path` a file of `size` bytes that takes no room on the disk: every byte 0, read as fast
// as the system hands out zeros (POSIX: ftruncate; Windows: a sparse file, where the file system
// has them). Replaces what was there.
bool MakeSparseFile(const QString& path, qint64 size);

// A folder named by these bytes (POSIX: the bytes as they are, whatever they hold; Windows: UTF-8)
// in the working directory, relative to it, so that a path of any length can be walked: made,
// entered ("..": the parent), removed (it must be empty). False where the system refuses.
bool MakeFolder(QByteArrayView name);
bool EnterFolder(QByteArrayView name);
bool RemoveFolder(QByteArrayView name);
// In the working directory, a name that cannot be opened as a file, so that the report step
// fails on it: a FIFO on POSIX (refused when it is opened), a folder on Windows (refused when the
// file is created); and that name removed again.
bool MakeNoFile(QByteArrayView name);
bool RemoveNoFile(QByteArrayView name);

// True when this is a Windows program running under wine rather than on Windows.
bool UnderWine();

}  // namespace tul::testsupport
