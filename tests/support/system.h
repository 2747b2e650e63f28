#pragma once

// What the tests ask of the system they run on, answered by the system itself: one source file
// per system (system_posix.cpp, system_win32.cpp).

#include <QByteArrayView>
#include <QString>

namespace tul::testsupport {

// The number of descriptors (POSIX: entries of /proc/self/fd) or handles (Windows) this process
// has open, or -1 if it cannot be told. Compare two counts taken in the same process.
int OpenFdCount();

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

// True when this is a Windows program running under wine rather than on Windows.
bool UnderWine();

}  // namespace tul::testsupport
