#include "platform/textfile.h"

#include "platform/inouterror.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tul::platform {
namespace {

constexpr unsigned char kCtrlZ = 26;

// The classic codes for a file used in the wrong state.
constexpr int kFileNotOpen = 103;
constexpr int kFileNotOpenForInput = 104;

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

TextFile::~TextFile() { CloseQuietly(); }

void TextFile::Assign(std::string name)
{
    CloseQuietly();
    name_ = std::move(name);
}

void TextFile::Rewrite()
{
    if (mode_ != Mode::Closed)
        CloseChecked();
    // O_NONBLOCK: opening a FIFO of that name must fail rather than wait for a reader.
    const int fd = OpenRetrying(name_, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0)
        RaiseLastOsError();
    fd_ = fd;
    mode_ = Mode::Writing;
}

bool TextFile::CreateNew()
{
    if (mode_ != Mode::Closed)
        CloseChecked();
    const int fd = OpenRetrying(name_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
        fd_ = fd;
        mode_ = Mode::Writing;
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
    fd_ = target;
    mode_ = Mode::Writing;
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
    fd_ = fd;
    mode_ = Mode::Reading;
    pos_ = 0;
    len_ = 0;
    bytesRead_.store(0, std::memory_order_relaxed);
}

bool TextFile::Eof()
{
    RequireReading();
    if (pos_ == len_ && !FillBuffer())
        return true;
    return buffer_[pos_] == kCtrlZ;
}

void TextFile::ReadLine()
{
    RequireReading();
    for (;;) {
        if (pos_ == len_ && !FillBuffer())
            return;
        for (; pos_ < len_; ++pos_) {
            const unsigned char c = buffer_[pos_];
            if (c == kCtrlZ)
                return;  // left in place, so Eof stays true
            if (c == '\n') {
                ++pos_;
                return;
            }
        }
    }
}

void TextFile::Close()
{
    if (mode_ == Mode::Closed)
        throw InOutError(kFileNotOpen);
    CloseChecked();
}

void TextFile::RequireReading() const
{
    if (mode_ == Mode::Closed)
        throw InOutError(kFileNotOpen);
    if (mode_ == Mode::Writing)
        throw InOutError(kFileNotOpenForInput);
}

bool TextFile::FillBuffer()
{
    pos_ = 0;
    len_ = 0;
    ssize_t n;
    do {
        n = ::read(fd_, buffer_.data(), buffer_.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        RaiseLastOsError();
    len_ = static_cast<std::size_t>(n);
    bytesRead_.fetch_add(len_, std::memory_order_relaxed);
    return len_ > 0;
}

void TextFile::CloseChecked()
{
    const int fd = std::exchange(fd_, -1);
    mode_ = Mode::Closed;
    pos_ = 0;
    len_ = 0;
    // Linux releases the descriptor even when close fails, EINTR included: never retry.
    if (::close(fd) != 0 && errno != EINTR)
        RaiseLastOsError();
}

void TextFile::CloseQuietly() noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    mode_ = Mode::Closed;
    pos_ = 0;
    len_ = 0;
}

}  // namespace tul::platform
