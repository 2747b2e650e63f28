// Text files over POSIX: descriptors, errno mapped to the codes of the messages.

#include "platform/textfile.h"

#include "platform/inouterror.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tul::platform {
namespace {

int OpenRetrying(const std::string& name, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(name.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

[[noreturn]] void CloseAndRaise(int fd, int err)
{
    ::close(fd);
    throw InOutError(OsCodeFromErrno(err));
}

}  // namespace

bool FileExists(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void TextFile::Rewrite()
{
    if (mode_ != Mode::Closed)
        CloseChecked();
    // O_NONBLOCK: opening a FIFO of that name must fail rather than wait for a reader.
    const int fd = OpenRetrying(name_, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0)
        RaiseLastOsError();
    Opened(fd, Mode::Writing);
}

bool TextFile::CreateNew()
{
    if (mode_ != Mode::Closed)
        CloseChecked();
    const int fd = OpenRetrying(name_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
        Opened(fd, Mode::Writing);
        return true;
    }
    if (errno != EEXIST)
        RaiseLastOsError();
    // O_EXCL does not follow links, so look at what the name leads to.
    struct stat st {};
    if (::stat(name_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw InOutError(OsCodeFromErrno(EISDIR));
        return false;
    }
    if (errno != ENOENT)
        RaiseLastOsError();  // a link loop, for one
    // A dangling link: create its target, as a plain create would. No O_TRUNC, so a target
    // that appeared meanwhile keeps its content.
    const int target = OpenRetrying(name_, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (target < 0)
        RaiseLastOsError();
    Opened(target, Mode::Writing);
    return true;
}

void TextFile::Reset()
{
    if (mode_ != Mode::Closed)
        CloseChecked();
    // O_NONBLOCK: a FIFO of that name must not hang the program waiting for a writer.
    const int fd = OpenRetrying(name_, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        RaiseLastOsError();
    // Linux opens a directory for reading without complaint; only its type tells.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        CloseAndRaise(fd, errno);
    if (S_ISDIR(st.st_mode))
        CloseAndRaise(fd, EISDIR);
    Opened(fd, Mode::Reading);
}

std::size_t TextFile::ReadChunk(unsigned char* into, std::size_t size)
{
    ssize_t n;
    do {
        n = ::read(static_cast<int>(handle_), into, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        RaiseLastOsError();
    return static_cast<std::size_t>(n);
}

void TextFile::CloseChecked()
{
    const int fd = static_cast<int>(Released());
    // Linux releases the descriptor even when close fails, EINTR included: never retry.
    if (::close(fd) != 0 && errno != EINTR)
        RaiseLastOsError();
}

void TextFile::CloseQuietly() noexcept
{
    const Handle handle = Released();
    if (handle != kNoHandle)
        ::close(static_cast<int>(handle));
}

}  // namespace tul::platform
