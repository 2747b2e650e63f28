// Text files over POSIX descriptors (Linux).
//
// What a name leads to is first opened with O_PATH, which resolves the name and its links
// without opening the file itself: no FIFO waits, no device starts. Its type is read with fstat
// on that descriptor, and only a regular file is then opened for real, through
// /proc/self/fd/N, which opens exactly the file already looked at whatever happens to the name
// meanwhile.

#include "text/textfile.h"

#include "text/inouterror.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tul::text {
namespace {

// A name that keeps vanishing between the exclusive create and the look at what took its place
// is given up on after this many tries.
constexpr int kCreateTries = 8;

int OpenRetrying(const char* name, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

[[noreturn]] void CloseAndRaise(int fd, int err, IoDirection direction)
{
    ::close(fd);
    throw InOutError(OsCodeFromErrno(err, direction));
}

[[noreturn]] void CloseAndDeny(int fd)
{
    ::close(fd);
    throw InOutError(iocode::AccessDenied);
}

// The flags of every real opening. O_NONBLOCK changes nothing for a file on a disk; should the
// name have been swapped for a FIFO (see ReopenByName) the opening cannot wait, and a regular
// file of a kernel pseudo-filesystem that would wait for data answers at once instead.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Where /proc is not mounted: opens the name again and keeps the descriptor only if it is a
// regular file still. Should the entry have been swapped for another since the look, what was
// opened is decided on all the same; only this way can a device be opened (and closed at once).
int ReopenByName(const char* name, int access, IoDirection direction)
{
    const int fd = OpenRetrying(name, access | kOpenFlags);
    if (fd < 0)
        RaiseLastOsError(direction);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        CloseAndRaise(fd, errno, direction);
    if (!S_ISREG(st.st_mode))
        CloseAndDeny(fd);
    return fd;
}

// Opens the regular file `name` leads to, through any links, with `access` (O_RDONLY or
// O_WRONLY); anything else fails with AccessDenied without being opened.
int OpenRegularFile(const char* name, int access, IoDirection direction)
{
    const int path = OpenRetrying(name, O_PATH | O_CLOEXEC);
    if (path < 0)
        RaiseLastOsError(direction);
    struct stat looked {};
    if (::fstat(path, &looked) != 0)
        CloseAndRaise(path, errno, direction);
    if (!S_ISREG(looked.st_mode))
        CloseAndDeny(path);

    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", path);
    int fd = OpenRetrying(self, access | kOpenFlags);
    if (fd < 0 && errno == ENOENT) {
        // The file looked at is still held open, so only a missing /proc makes its entry absent.
        try {
            fd = ReopenByName(name, access, direction);
        } catch (...) {
            ::close(path);
            throw;
        }
    } else if (fd < 0) {
        CloseAndRaise(path, errno, direction);
    }
    ::close(path);
    return fd;
}

// What an existing entry named `name` is, as far as creating is concerned.
enum class Existing { Gone, Directory, LinkToNothing, Other };

Existing LookAtExisting(const char* name)
{
    struct stat st {};
    if (::stat(name, &st) == 0)
        return S_ISDIR(st.st_mode) ? Existing::Directory : Existing::Other;
    if (errno != ENOENT)
        RaiseLastOsError(IoDirection::Writing);  // a link loop, for one
    if (::lstat(name, &st) == 0)
        return Existing::LinkToNothing;  // only a link can be there and lead nowhere
    if (errno != ENOENT)
        RaiseLastOsError(IoDirection::Writing);
    return Existing::Gone;
}

// Creates `name` itself, exclusively: O_EXCL never follows a link, not even one leading nowhere.
// -1 with errno EEXIST if an entry has the name.
int CreateExclusively(const char* name)
{
    return OpenRetrying(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
}

}  // namespace

bool FileExists(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool TextFile::CreateNew()
{
    if (mode_ != Mode::Closed)
        CloseChecked();
    for (int tries = 0; tries < kCreateTries; ++tries) {
        const int fd = CreateExclusively(name_.c_str());
        if (fd >= 0) {
            Opened(fd, Mode::Writing);
            return true;
        }
        if (errno != EEXIST)
            RaiseLastOsError(IoDirection::Writing);
        switch (LookAtExisting(name_.c_str())) {
        case Existing::Directory:
        case Existing::LinkToNothing: throw InOutError(iocode::AccessDenied);
        case Existing::Other: return false;
        case Existing::Gone: break;  // removed meanwhile: try again
        }
    }
    throw InOutError(iocode::FileNotFound);
}

void TextFile::Reset()
{
    if (mode_ != Mode::Closed)
        CloseChecked();
    const int fd = OpenRegularFile(name_.c_str(), O_RDONLY, IoDirection::Reading);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        CloseAndRaise(fd, errno, IoDirection::Reading);
    Opened(fd, Mode::Reading, static_cast<std::uint64_t>(st.st_size));
}

std::size_t TextFile::ReadChunk(unsigned char* into, std::size_t size)
{
    ssize_t n;
    do {
        n = ::read(static_cast<int>(handle_), into, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        RaiseLastOsError(IoDirection::Reading);
    return static_cast<std::size_t>(n);
}

void TextFile::CloseChecked()
{
    const IoDirection direction = mode_ == Mode::Writing ? IoDirection::Writing : IoDirection::Reading;
    // Linux releases the descriptor even when close fails, EINTR included: never retry.
    if (::close(static_cast<int>(Released())) != 0 && errno != EINTR)
        RaiseLastOsError(direction);
}

void TextFile::CloseQuietly() noexcept
{
    const Handle handle = Released();
    if (handle != kNoHandle)
        ::close(static_cast<int>(handle));
}

}  // namespace tul::text
