// What text files do the same on every system: binding, the states a file passes through, and
// the line reading over the buffer. The system's own calls are in textfile_<system>.cpp.

#include "platform/textfile.h"

#include "platform/inouterror.h"

#include <utility>

namespace tul::platform {
namespace {

constexpr unsigned char kCtrlZ = 26;

// The classic codes for a file used in the wrong state.
constexpr int kFileNotOpen = 103;
constexpr int kFileNotOpenForInput = 104;

}  // namespace

TextFile::~TextFile() { CloseQuietly(); }

void TextFile::Assign(std::string name)
{
    CloseQuietly();
    name_ = std::move(name);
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
    len_ = ReadChunk(buffer_.data(), buffer_.size());
    bytesRead_.fetch_add(len_, std::memory_order_relaxed);
    return len_ > 0;
}

void TextFile::Opened(Handle handle, Mode mode) noexcept
{
    handle_ = handle;
    mode_ = mode;
    pos_ = 0;
    len_ = 0;
    if (mode == Mode::Reading)
        bytesRead_.store(0, std::memory_order_relaxed);
}

TextFile::Handle TextFile::Released() noexcept
{
    mode_ = Mode::Closed;
    pos_ = 0;
    len_ = 0;
    return std::exchange(handle_, kNoHandle);
}

}  // namespace tul::platform
