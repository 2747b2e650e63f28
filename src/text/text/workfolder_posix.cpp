// The working folder by its path, on POSIX (Linux).
//
// A removed working folder is told by getcwd, which fails with ENOENT for it. A path longer than
// PATH_MAX, which chdir refuses, is entered piece by piece through descriptors, and the process
// changes its folder only once the whole path has been opened: never to a folder on the way.

#include "text/workfolder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace tul::text {

namespace {

std::mutex guard;        // the report step runs on a worker; the error box asks on the window's thread
std::string remembered;  // guarded

// The path of the folder the process stands in; errno set and nothing returned where it cannot
// be told. The C library names paths of any length when it allocates the buffer itself.
bool CurrentFolder(std::string& path)
{
    char* current = ::getcwd(nullptr, 0);
    if (!current)
        return false;
    path = current;
    std::free(current);
    if (path.front() == '/')
        return true;
    errno = ENOENT;  // "(unreachable)/…": a folder no longer below this process's root
    return false;
}

// Opens the folder at an absolute path of any length, a piece of at most PATH_MAX - 1 bytes at a
// time, each piece ending at a separator; -1 with errno set where it cannot be.
int OpenFolder(const std::string& path)
{
    int at = AT_FDCWD;
    std::size_t from = 0;
    int folder = -1;
    while (from < path.size()) {
        std::size_t end = path.size();
        if (end - from >= PATH_MAX) {
            end = path.rfind('/', from + PATH_MAX - 2);
            if (end == std::string::npos || end <= from) {
                errno = ENAMETOOLONG;  // one name longer than any piece: no system names it
                end = std::string::npos;
            }
        }
        if (end == std::string::npos) {
            folder = -1;
        } else {
            const std::string piece = path.substr(from, end - from + (end < path.size() ? 1 : 0));
            folder = ::openat(at, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            from = end + 1;
        }
        const int err = errno;
        if (at != AT_FDCWD)
            ::close(at);
        errno = err;
        if (folder < 0)
            return -1;
        at = folder;
    }
    return folder;
}

bool Enter(const std::string& path)
{
    if (path.size() < PATH_MAX)
        return ::chdir(path.c_str()) == 0;
    const int folder = OpenFolder(path);
    if (folder < 0)
        return false;
    const bool entered = ::fchdir(folder) == 0;
    ::close(folder);
    return entered;
}

}  // namespace

void RememberWorkingFolder()
{
    std::string current;
    const bool known = CurrentFolder(current);
    const std::lock_guard lock(guard);
    remembered = known ? current : std::string();
}

WorkingFolderState ReturnToWorkingFolder()
{
    std::string current;
    if (CurrentFolder(current)) {
        const std::lock_guard lock(guard);
        remembered = current;
        return WorkingFolderState::There;
    }
    if (errno != ENOENT)
        return WorkingFolderState::There;  // too many files open to name it, say: it is left as it is
    const std::lock_guard lock(guard);
    if (!remembered.empty() && Enter(remembered))
        return WorkingFolderState::There;
    return WorkingFolderState::Gone;
}

std::string WorkingFolderPath()
{
    const std::lock_guard lock(guard);
    return remembered;
}

}  // namespace tul::text
