// The working folder by its path, on Windows.
//
// Windows keeps a process's working folder open, so it cannot be removed while the program runs;
// it can still go away with its drive (a stick pulled out, a network share cut off). That is told
// by the folder no longer answering at its path.

#include "text/workfolder.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <mutex>

namespace tul::text {

namespace {

std::mutex guard;         // the report step runs on a worker; the error box asks on the window's thread
std::wstring remembered;  // guarded

std::wstring CurrentFolder()
{
    const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
    if (length == 0)
        return {};
    std::wstring path(length, L'\0');
    const DWORD written = ::GetCurrentDirectoryW(length, path.data());
    if (written == 0 || written >= length)
        return {};
    path.resize(written);
    return path;
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Gone(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_NOT_READY ||
           error == ERROR_BAD_NETPATH || error == ERROR_NETNAME_DELETED || error == ERROR_DEV_NOT_EXIST ||
           error == ERROR_INVALID_DRIVE;
}

std::string Utf8(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace

void RememberWorkingFolder()
{
    const std::wstring current = CurrentFolder();
    const std::lock_guard lock(guard);
    remembered = current;
}

WorkingFolderState ReturnToWorkingFolder()
{
    const std::wstring current = CurrentFolder();
    const std::lock_guard lock(guard);
    if (!current.empty() && IsFolder(current)) {
        remembered = current;
        return WorkingFolderState::There;
    }
    if (!Gone(::GetLastError()))
        return WorkingFolderState::There;
    if (!remembered.empty() && IsFolder(remembered) && ::SetCurrentDirectoryW(remembered.c_str()))
        return WorkingFolderState::There;
    return WorkingFolderState::Gone;
}

std::string WorkingFolderPath()
{
    const std::lock_guard lock(guard);
    return Utf8(remembered);
}

}  // namespace tul::text
