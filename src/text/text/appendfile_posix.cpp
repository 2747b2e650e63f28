// The results file over POSIX descriptors: O_APPEND and never O_TRUNC, so that no write of this
// program can land anywhere but at the end; fsync before the program goes on.

#include "text/appendfile.h"

#include "text/inouterror.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tul::text {
namespace {

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

[[noreturn]] void Raise(int err) { throw InOutError(OsCodeFromErrno(err, IoDirection::Writing)); }

// A file grown past the process's file-size limit would end the program with SIGXFSZ; ignored,
// the write fails with EFBIG instead, which is reported like any other failure.
void LetFileSizeLimitFail()
{
    static const bool ignored = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

// One write, again after a signal that interrupted it before it wrote anything.
ssize_t WriteOnce(int fd, const char* data, std::size_t size)
{
    ssize_t written;
    do {
        written = ::write(fd, data, size);
    } while (written < 0 && errno == EINTR);
    return written;
}

}  // namespace

bool SameFileName(const std::string& one, const std::string& other) { return one == other; }

AppendFile AppendFile::Open(const std::string& path)
{
    LetFileSizeLimitFail();
    if (path.empty())
        Raise(ENOENT);
    // Something that is there but no regular file is refused before it is opened, so that no
    // device starts and no pipe waits; the descriptor is looked at again below.
    struct stat looked {};
    if (::stat(path.c_str(), &looked) == 0 && !S_ISREG(looked.st_mode))
        throw InOutError(iocode::AccessDenied);
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        Raise(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw InOutError(iocode::AccessDenied);
    }
    return AppendFile(fd, path);
}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_))
{
}

AppendFile::~AppendFile()
{
    if (Fd(handle_) >= 0)
        ::close(Fd(handle_));
}

std::uint64_t AppendFile::Size() const
{
    struct stat st {};
    if (::fstat(Fd(handle_), &st) != 0)
        Raise(errno);
    return static_cast<std::uint64_t>(st.st_size);
}

std::string AppendFile::ReadAt(std::uint64_t offset, std::size_t count) const
{
    std::string bytes(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(Fd(handle_), bytes.data() + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw InOutError(OsCodeFromErrno(errno, IoDirection::Reading));
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

void AppendFile::Append(std::string_view bytes)
{
    const int fd = Fd(handle_);
    const std::uint64_t before = Size();
    const ssize_t first = WriteOnce(fd, bytes.data(), bytes.size());
    if (first >= 0 && static_cast<std::size_t>(first) == bytes.size())
        return;
    int err = errno;
    if (first > 0) {
        // Part of it went in: the rest once more, which either completes the line or says why not.
        const auto done = static_cast<std::size_t>(first);
        const ssize_t rest = WriteOnce(fd, bytes.data() + done, bytes.size() - done);
        if (rest >= 0 && static_cast<std::size_t>(rest) == bytes.size() - done)
            return;
        err = rest < 0 ? errno : ENOSPC;
    }
    // Nothing of the line may stay: the file goes back to the size it had, then the failure.
    if (first > 0 && ::ftruncate(fd, static_cast<off_t>(before)) == 0)
        ::fsync(fd);
    Raise(err);
}

void AppendFile::Sync()
{
    if (::fsync(Fd(handle_)) != 0)
        Raise(errno);
}

void AppendFile::SyncName()
{
    const std::size_t slash = path_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path_.substr(0, slash);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;  // the file's own data is synced; a folder that cannot be opened is left to the system
    ::fsync(dir);
    ::close(dir);
}

}  // namespace tul::text
