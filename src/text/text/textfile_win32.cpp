// Text files over the Win32 file API: wide names, binary reads, and GetLastError as the code.
// The codes the messages name are Windows' own (2 file not found, 3 path not found, 4 too many
// open files, 5 access denied), so every code passes through as it is.

#include "text/textfile.h"

#include "text/inouterror.h"
#include "text/widename_win32.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <limits>

namespace tul::text {
namespace {

// Other programs may read, write, rename or delete the file while it is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

[[noreturn]] void Raise(DWORD code) { throw InOutError(static_cast<int>(code)); }

[[noreturn]] void RaiseLastError() { Raise(::GetLastError()); }

[[noreturn]] void CloseAndRaise(HANDLE handle, DWORD code)
{
    ::CloseHandle(handle);
    Raise(code);
}

HANDLE FromHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::intptr_t ToHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// What the name leads to, following links: false if nothing (a missing name, a dangling link),
// else whether it is a directory. No access is asked for, so a file others hold open exclusively
// can still be looked at.
bool LeadsTo(const std::wstring& name, bool& directory)
{
    const HANDLE handle =
        ::CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    directory = !known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

// Only a file on a disk is read or emptied: a name that leads to a device, a pipe or a console
// is refused, decided on the handle actually opened, which is closed then.
void RequireDiskFile(HANDLE handle)
{
    if (::GetFileType(handle) != FILE_TYPE_DISK)
        CloseAndRaise(handle, ERROR_ACCESS_DENIED);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info))
        CloseAndRaise(handle, ::GetLastError());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        CloseAndRaise(handle, ERROR_ACCESS_DENIED);
}

}  // namespace

std::wstring WideName(const std::string& name)
{
    if (name.empty())
        return {};
    if (name.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        Raise(ERROR_FILENAME_EXCED_RANGE);
    const int size = static_cast<int>(name.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
    if (length <= 0)
        Raise(ERROR_INVALID_NAME);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, wide.data(), length);
    return wide;
}

bool FileExists(const std::string& name)
{
    std::wstring wide;
    try {
        wide = WideName(name);
    } catch (const InOutError&) {
        return false;
    }
    if (wide.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return true;
    // A link: what counts is what it leads to.
    bool directory = false;
    return LeadsTo(wide, directory) && !directory;
}

// CREATE_NEW never truncates, and with FILE_FLAG_OPEN_REPARSE_POINT a link of that name counts as
// taken rather than being followed: nothing is ever created through a link.
bool TextFile::CreateNew()
{
    if (mode_ != Mode::Closed)
        CloseChecked();
    const std::wstring wide = WideName(name_);
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        RequireDiskFile(handle);  // a pipe's name "creates" nothing but a connection
        Opened(ToHandle(handle), Mode::Writing);
        return true;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
        Raise(error);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        RaiseLastError();  // gone again since
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            Raise(ERROR_ACCESS_DENIED);
        return false;
    }
    // A link, or another reparse point: present if it leads to a file. One that leads nowhere
    // or to a directory cannot be created through, and is refused like a directory.
    bool directory = false;
    if (!LeadsTo(wide, directory) || directory)
        Raise(ERROR_ACCESS_DENIED);
    return false;
}

void TextFile::Reset()
{
    if (mode_ != Mode::Closed)
        CloseChecked();
    const std::wstring wide = WideName(name_);
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open (access denied).
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        RaiseLastError();
    RequireDiskFile(handle);
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle, &size))
        CloseAndRaise(handle, ::GetLastError());
    Opened(ToHandle(handle), Mode::Reading, static_cast<std::uint64_t>(size.QuadPart));
}

std::size_t TextFile::ReadChunk(unsigned char* into, std::size_t size)
{
    DWORD read = 0;
    if (!::ReadFile(FromHandle(handle_), into, static_cast<DWORD>(size), &read, nullptr))
        RaiseLastError();
    return read;
}

void TextFile::CloseChecked()
{
    if (!::CloseHandle(FromHandle(Released())))
        RaiseLastError();
}

void TextFile::CloseQuietly() noexcept
{
    const Handle handle = Released();
    if (handle != kNoHandle)
        ::CloseHandle(FromHandle(handle));
}

}  // namespace tul::text
