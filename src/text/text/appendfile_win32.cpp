// The results file over the Win32 file API: a handle with FILE_APPEND_DATA and no
// FILE_WRITE_DATA, so that no write of this program can land anywhere but at the end;
// FlushFileBuffers before the program goes on. Codes are GetLastError's own.

#include "text/appendfile.h"

#include "text/inouterror.h"
#include "text/widename_win32.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <utility>

namespace tul::text {
namespace {

// Others may read the file meanwhile; a program that holds it without letting others write (a
// spreadsheet that has it open) makes the opening here fail with a sharing violation.
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

[[noreturn]] void Raise(DWORD code) { throw InOutError(static_cast<int>(code)); }

HANDLE H(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// An empty name names no file to append to.
std::wstring Wide(const std::string& name)
{
    if (name.empty())
        Raise(ERROR_FILE_NOT_FOUND);
    return WideName(name);
}

bool WriteOnce(HANDLE handle, const char* data, std::size_t size, DWORD& written)
{
    written = 0;
    return ::WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr) != 0;
}

// Cuts the file back to `size` through a handle of its own: the appending handle cannot move
// the file's end.
void CutBack(const std::wstring& name, std::uint64_t size)
{
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, kShare | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle))
        ::FlushFileBuffers(handle);
    ::CloseHandle(handle);
}

// The name made absolute, as Windows resolves it; the name itself where it cannot be.
std::wstring FullName(const std::wstring& name)
{
    const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return name;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
        return name;
    full.resize(length);
    return full;
}

}  // namespace

bool SameFileName(const std::string& one, const std::string& other)
{
    if (one == other)
        return true;
    try {
        const std::wstring a = FullName(WideName(one));
        const std::wstring b = FullName(WideName(other));
        return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                      TRUE) == CSTR_EQUAL;
    } catch (const InOutError&) {
        return false;  // a name that is no name names no file
    }
}

AppendFile AppendFile::Open(const std::string& path)
{
    const std::wstring name = Wide(path);
    const HANDLE handle =
        ::CreateFileW(name.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShare,
                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        Raise(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(handle);
        Raise(ERROR_ACCESS_DENIED);
    }
    return AppendFile(reinterpret_cast<std::intptr_t>(handle), path);
}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : handle_(std::exchange(other.handle_, reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE))),
      path_(std::move(other.path_))
{
}

AppendFile::~AppendFile()
{
    if (H(handle_) != INVALID_HANDLE_VALUE)
        ::CloseHandle(H(handle_));
}

std::uint64_t AppendFile::Size() const
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(H(handle_), &size))
        Raise(::GetLastError());
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::string AppendFile::ReadAt(std::uint64_t offset, std::size_t count) const
{
    std::string bytes(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        OVERLAPPED at{};
        const std::uint64_t where = offset + got;
        at.Offset = static_cast<DWORD>(where & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        DWORD read = 0;
        if (!::ReadFile(H(handle_), bytes.data() + got, static_cast<DWORD>(count - got), &read, &at)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_HANDLE_EOF)
                break;
            Raise(code);
        }
        if (read == 0)
            break;
        got += read;
    }
    bytes.resize(got);
    return bytes;
}

void AppendFile::Append(std::string_view bytes)
{
    const std::uint64_t before = Size();
    DWORD first = 0;
    if (WriteOnce(H(handle_), bytes.data(), bytes.size(), first) && first == bytes.size())
        return;
    DWORD code = ::GetLastError();
    if (first > 0) {
        DWORD rest = 0;
        const bool wrote = WriteOnce(H(handle_), bytes.data() + first, bytes.size() - first, rest);
        if (wrote && first + rest == bytes.size())
            return;
        code = wrote ? ERROR_DISK_FULL : ::GetLastError();
        CutBack(Wide(path_), before);
    }
    Raise(code == ERROR_SUCCESS ? ERROR_DISK_FULL : code);
}

void AppendFile::Sync()
{
    if (!::FlushFileBuffers(H(handle_)))
        Raise(::GetLastError());
}

void AppendFile::SyncName()
{
    // NTFS keeps a new file's name with its metadata; FlushFileBuffers on the file covers it.
}

}  // namespace tul::text
