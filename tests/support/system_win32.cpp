/*
 * Reads the state of the running process through Win32 calls and sets up files and folders for
 * tests, the Windows counterpart to the POSIX versions of the same functions. Failure comes back
 * in the result: -1 from the counts, false from the operations, "(no file)" from the time query.
 * Paths held in a QString go to the wide-character calls as they are, while names given as bytes
 * are first decoded from UTF-8. The counts cover the whole process, so a test compares a reading
 * taken before its work with one taken after.
 */
#include "system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which they need.
#include <psapi.h>
#include <tlhelp32.h>
#include <winioctl.h>

#include <vector>

namespace tul::testsupport {

namespace {

// The system's table of open handles, one entry each (SystemExtendedHandleInformation).
struct HandleEntry {
    PVOID object;
    ULONG_PTR processId;
    ULONG_PTR handleValue;
    ULONG grantedAccess;
    USHORT creatorBackTraceIndex;
    USHORT objectTypeIndex;
    ULONG handleAttributes;
    ULONG reserved;
};
// The array is declared with one element but runs on for count entries in the buffer, so a table
// must be read in place and never copied by value.
struct HandleTable {
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
};
constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

}  // namespace

// Counted in the system's table of handles rather than with GetProcessHandleCount, which
// wine answers with 0.
int OpenFdCount()
{
    using Query = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
    // Looked up at run time, so nothing has to be linked against ntdll; the step through void*
    // avoids a warning about casting between unlike function types.
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return -1;
    // The table covers the whole system and may grow between two calls, so the buffer starts at
    // 65536 bytes and doubles (131072, 262144 and so on) until one call fits.
    std::vector<unsigned char> buffer(1 << 16);
    LONG status;
    ULONG needed = 0;
    while ((status = query(kSystemExtendedHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                           &needed)) == kStatusInfoLengthMismatch)
        buffer.resize(buffer.size() * 2);
    if (status != 0)
        return -1;
    const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
    const ULONG_PTR self = ::GetCurrentProcessId();
    int count = 0;
    for (ULONG_PTR i = 0; i < table->count; ++i)
        count += table->entries[i].processId == self;
    return count;
}

// The error flag is raised before the conversion and lowered only after it has fully succeeded, so
// each early return in between reports a failure. Empty input is settled first, because
// MultiByteToWideChar treats a size of 0 as an error.
QString SystemWindows1251(QByteArrayView bytes, bool* error)
{
    constexpr UINT kCyrillic = 1251;
    *error = false;
    if (bytes.isEmpty())
        return {};
    *error = true;
    const int size = static_cast<int>(bytes.size());
    // With no output buffer the call returns the length needed. The flag makes an invalid byte
    // fail the call instead of being replaced silently.
    const int length = ::MultiByteToWideChar(kCyrillic, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    QString text(length, Qt::Uninitialized);
    if (::MultiByteToWideChar(kCyrillic, MB_ERR_INVALID_CHARS, bytes.data(), size,
                              reinterpret_cast<wchar_t*>(text.data()), length) != length)
        return {};
    *error = false;
    return text;
}

QString ModificationTime(const QString& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(reinterpret_cast<const wchar_t*>(path.utf16()), GetFileExInfoStandard, &data))
        return QStringLiteral("(no file)");
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // The result counts 100-nanosecond steps, so two writes close together can still be told
    // apart.
    const quint64 ticks = (quint64(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return QString::number(ticks);
}

bool SetTimesInThePast(const QString& path)
{
    // 2001-01-01 00:00:00.1234567 in 100-nanosecond steps since 1601.
    constexpr quint64 kPast = 126227808001234567ULL;
    // FILETIME holds the number in two halves: here the high one is 29389701 and the low one
    // 3367016071.
    const FILETIME past{static_cast<DWORD>(kPast & 0xFFFFFFFFu), static_cast<DWORD>(kPast >> 32)};
    // The right to write attributes is enough for SetFileTime, full sharing gets along with
    // handles already open, and backup semantics lets the path be a directory too.
    const HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The null leaves the creation time alone; last access and last write both get the past time.
    const bool set = ::SetFileTime(file, nullptr, &past, &past) != 0;
    ::CloseHandle(file);
    return set;
}

// Wine's ntdll has an export that Windows' has not.
bool UnderWine()
{
    // The handle is borrowed and adds no reference, so it must not be freed.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool MakeSparseFile(const QString& path, qint64 size)
{
    const HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Without it NTFS reserves the room; a file system without sparse files (or wine, whose files
    // are sparse anyway) refuses, and the file is made all the same.
    DWORD returned = 0;
    ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end{};
    end.QuadPart = size;
    // The end of the file is set where the pointer stands, so the pointer moves first. No data is
    // written, whatever the size.
    const bool made = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
    ::CloseHandle(file);
    return made;
}

int ThreadCount()
{
    // A thread snapshot takes in the whole system and ignores the process id argument, hence the
    // filter on the owner below.
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    const DWORD self = ::GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self)
            ++count;
    }
    ::CloseHandle(snapshot);
    return count;
}

MemoryUse CurrentMemoryUse()
{
    MemoryUse use;
    // The C runtime's malloc has a heap of its own beside the process's default one: all of them.
    std::vector<HANDLE> heaps(64);
    // The return value is the number of heaps even when the array is too small. With 70 heaps the
    // first call returns 70, the array grows and the second call fills it; if still more have
    // appeared by then, heapInUse keeps its default.
    DWORD count = ::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (count > heaps.size()) {
        heaps.resize(count);
        count = ::GetProcessHeaps(count, heaps.data());
    }
    if (count > 0 && count <= heaps.size()) {
        long long busy = 0;
        for (DWORD i = 0; i < count; ++i) {
            // The lock keeps other threads from changing the heap during the walk. A heap that
            // cannot be locked is left out of the sum.
            if (!::HeapLock(heaps[i]))
                continue;
            // A zeroed entry tells HeapWalk to start at the beginning, so each heap needs a fresh
            // one.
            PROCESS_HEAP_ENTRY entry{};
            while (::HeapWalk(heaps[i], &entry)) {
                if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0)
                    busy += static_cast<long long>(entry.cbData);
            }
            ::HeapUnlock(heaps[i]);
        }
        use.heapInUse = busy;
    }
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters) && counters.WorkingSetSize > 0)
        use.resident = static_cast<long long>(counters.WorkingSetSize);
    return use;
}

bool MakeFolder(QByteArrayView name)
{
    // The temporary QString lives until the end of the full expression, so its pointer holds for
    // the call.
    return ::CreateDirectoryW(reinterpret_cast<LPCWSTR>(QString::fromUtf8(name).utf16()), nullptr) != 0;
}

bool EnterFolder(QByteArrayView name)
{
    return ::SetCurrentDirectoryW(reinterpret_cast<LPCWSTR>(QString::fromUtf8(name).utf16())) != 0;
}

bool RemoveFolder(QByteArrayView name)
{
    return ::RemoveDirectoryW(reinterpret_cast<LPCWSTR>(QString::fromUtf8(name).utf16())) != 0;
}

// A directory serves here as the entry that is no regular file, where the POSIX version makes a
// FIFO. RemoveNoFile must therefore remove a directory.
bool MakeNoFile(QByteArrayView name) { return MakeFolder(name); }

bool RemoveNoFile(QByteArrayView name) { return RemoveFolder(name); }

}  // namespace tul::testsupport
