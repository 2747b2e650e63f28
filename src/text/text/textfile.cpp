// The part of the text files that is the same on every system: the buffer, the lines and the end
// of the file over it (found by textscan), and the state checks.

#include "text/textfile.h"

#include "text/inouterror.h"
#include "text/textscan.h"

#include <new>
#include <utility>

namespace tul::text {
namespace {

// The buffer starts on a page: copying from the system into a buffer that is not aligned to at
// least 32 bytes took three and a half times as long on an x86-64 server.
constexpr std::align_val_t kBufferAlignment{4096};

}  // namespace

void TextFile::BufferDeleter::operator()(unsigned char* p) const noexcept { ::operator delete[](p, kBufferAlignment); }

TextFile::TextFile() : buffer_(new (kBufferAlignment) unsigned char[BufferSize]) {}

TextFile::~TextFile() { CloseQuietly(); }

void TextFile::Assign(std::string name)
{
    CloseQuietly();
    name_ = std::move(name);
}

void TextFile::Close()
{
    if (mode_ == Mode::Closed)
        throw InOutError(iocode::FileNotOpen);
    CloseChecked();
}

bool TextFile::EofAtBufferEnd()
{
    RequireReading();
    return finished_ || !Refill();
}

// The buffer's last LF ends this line, or the rest of the buffer holds none.
void TextFile::ReadLineSlowly()
{
    if (linesAhead_ == 1) {
        linesAhead_ = 0;
        pos_ = tail_;
        return;
    }
    ReadLineAcrossBuffers();
}

// The rest of the buffer holds no LF: the line goes on in the next buffer, whose first LF ends it.
void TextFile::ReadLineAcrossBuffers()
{
    RequireReading();
    for (;;) {
        pos_ = end_;
        if (finished_ || !Refill())
            return;  // at a byte 26 the position stays before it, so Eof stays true
        if (linesAhead_ > 0) {
            if (--linesAhead_ == 0)
                pos_ = tail_;
            return;
        }
    }
}

// Reads the next buffer's worth; false if nothing is left to read. The first byte 26 is found
// once here, and the LFs before it are counted once.
bool TextFile::Refill()
{
    ForgetBuffer();
    const std::size_t n = ReadChunk(buffer_.get(), BufferSize);
    bytesRead_.fetch_add(n, std::memory_order_relaxed);
    if (n == 0) {
        finished_ = true;
        return false;
    }
    const textscan::Scan scan = textscan::ScanBuffer(buffer_.get(), n);
    end_ = scan.end;
    finished_ = end_ < n;
    linesAhead_ = scan.lineFeeds;
    if (linesAhead_ > 0)
        tail_ = textscan::LastLineFeed(buffer_.get(), end_) + 1;
    return end_ > 0;
}

void TextFile::RequireReading() const
{
    if (mode_ == Mode::Closed)
        throw InOutError(iocode::FileNotOpen);
    if (mode_ == Mode::Writing)
        throw InOutError(iocode::FileNotOpenForInput);
}

void TextFile::Opened(Handle handle, Mode mode) noexcept
{
    handle_ = handle;
    mode_ = mode;
    finished_ = false;
    ForgetBuffer();
    if (mode == Mode::Reading)
        bytesRead_.store(0, std::memory_order_relaxed);
}

TextFile::Handle TextFile::Released() noexcept
{
    mode_ = Mode::Closed;
    ForgetBuffer();
    return std::exchange(handle_, kNoHandle);
}

// With nothing in the buffer, Eof and ReadLine go to the checks and reads of their slow paths.
void TextFile::ForgetBuffer() noexcept
{
    pos_ = 0;
    end_ = 0;
    linesAhead_ = 0;
}

}  // namespace tul::text
