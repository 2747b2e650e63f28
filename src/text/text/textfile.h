#pragma once

// Text files bound to a name, as the report step uses them: create an empty file, open it for
// reading, test for its end, read it line by line, close it.
//
// The rules every system's implementation keeps:
//
// - Names are UTF-8, resolved against the working directory when a file is opened.
// - Creating makes only the entry of the name itself. It never follows a symbolic link (or any
//   other kind of link the system has): a link whose target is missing is not followed to create
//   that target; the operation fails with AccessDenied and creates nothing anywhere.
// - Only a regular file is opened. Whatever the name leads to, directly or through links, is
//   opened only if it is a regular file; a directory, a device, a FIFO, a socket or anything else
//   fails with AccessDenied at the opening, before a byte is read or written. The decision is made
//   on the very file that is opened, not on an earlier look at the name, so that swapping the
//   entry between the look and the opening cannot slip past; and the opening is done so that it
//   cannot wait (a FIFO without a writer) and, as far as the system allows, sets no device to work.
// - A regular file reached through links is read where it lies. Reading changes nothing in it:
//   not a byte, not its modification time. No operation truncates or writes into a file.
// - Every operation tests its outcome at once and throws InOutError; the code follows the table
//   in inouterror.h (on POSIX systems) or is the system's own error code where that already
//   means what the messages say (on Windows). A failed opening leaves nothing open.
// - Reading goes through one buffer of BufferSize bytes, allocated once per TextFile and reused
//   on every opening: memory stays flat whatever the length of a line or of the file.
//   Each byte is read from the system once. The file ends at its end or at the first byte 26
//   (Ctrl-Z); no read follows the one that brought the first byte 26. Nor is anything read past
//   the size the file had when it was opened: a file that another program keeps growing still
//   ends (and one the system gives no size, as its pseudo-files, reads as empty).
// - A read can be stopped from another thread (StopWhen): each read first looks at the token.
// - A descriptor or handle never outlives the TextFile, nor passes to a child process.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

namespace tul::text {

// True only for an existing file that is not a directory. Links are followed, so a dangling link
// or a link loop counts as absent, like a directory.
bool FileExists(const std::string& name);

// Thrown instead of a read once the token given to StopWhen is set. It is no std::exception and
// no InOutError: a stop is nobody's failure, and whoever stopped the read expects it.
class ReadStopped {};

class TextFile {
public:
    // The size of each read and of the one buffer: large enough that what the system spends on
    // each read is small beside copying its bytes, and small enough that reading a file of any
    // size grows the program's memory by well under half a MiB, whatever the machine's other
    // work. On an x86-64 server, reading 512 MiB from the page cache took 1.04 to 1.07 times as
    // long as plain 64 KiB reads that look at nothing, as with 384, 512 or 768 KiB (1.00 to 1.09,
    // the runs' spread); a 1 GiB line grew the peak memory by 192 to 280 KiB in ten runs, against
    // 672 to 828 KiB with 768 KiB.
    static constexpr std::size_t BufferSize = std::size_t{256} * 1024;

    TextFile();   // allocates the buffer; its pages cost memory only once a read fills them
    ~TextFile();  // closes a still-open file quietly, so an abandoned step leaks no handle
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Binds to a name. A handle still open from an earlier, abandoned use is closed quietly.
    void Assign(std::string name);

    // Creates the file exclusively (never truncates) and opens it for writing: true if created.
    // False if an entry already has the name that is neither a directory nor a link leading
    // nowhere; then nothing is open, and opening for reading decides on what it is. A directory
    // and a link whose target is missing fail with AccessDenied; a link loop fails with its
    // system's code.
    bool CreateNew();

    // Opens the regular file the name leads to for reading, closing whatever handle is open first.
    void Reset();

    // True at the end of the file, or when the next byte is 26. Looks only: asking again reads
    // nothing away.
    bool Eof()
    {
        // Tested first, and alone, so that a loop of Eof and ReadLine over the lines of a buffer
        // tests one counter and takes one branch a line.
        if (linesAhead_ > 0) [[likely]]
            return false;
        if (pos_ < end_)
            return false;  // a byte is waiting, and the bytes before the first 26 are never 26
        return EofAtBufferEnd();
    }

    // Reads and discards up to and including the next LF (so CR LF ends a line too); stops before
    // a byte 26 and at the end of the file.
    void ReadLine()
    {
        // The LFs of a buffer are counted when it is filled, so a line that ends in the buffer
        // costs only the count going down. The buffer's last line is left to ReadLineSlowly, which
        // moves past it, so that this path stays a decrement.
        if (linesAhead_ > 1) [[likely]] {
            --linesAhead_;
            return;
        }
        ReadLineSlowly();
    }

    void Close();

    // From now on every read first looks at `token` and, once it is set, throws ReadStopped in
    // its place. Reads come one buffer at a time, so a stop is seen within one read; a read that
    // the system keeps blocked is seen when it returns.
    void StopWhen(std::stop_token token) noexcept { stop_ = std::move(token); }

    // Bytes read from the system since the file was last opened for reading. Safe to call from
    // another thread while one thread reads, so that a window can show how far a long read has come.
    std::uint64_t BytesRead() const noexcept { return bytesRead_.load(std::memory_order_relaxed); }

private:
    enum class Mode { Closed, Reading, Writing };

    // A descriptor on POSIX, a HANDLE on Windows; -1 (INVALID_HANDLE_VALUE there) for none.
    using Handle = std::intptr_t;
    static constexpr Handle kNoHandle = -1;

    // Shared by every system (textfile.cpp).
    bool EofAtBufferEnd();
    void ReadLineSlowly();
    void ReadLineAcrossBuffers();
    bool Refill();
    void RequireReading() const;
    // Records a handle just opened; for reading, with the file's size as it was opened.
    void Opened(Handle handle, Mode mode, std::uint64_t sizeAtOpening = 0) noexcept;
    Handle Released() noexcept;  // forgets the open handle, if any, and returns it
    void ForgetBuffer() noexcept;

    // One implementation per system (textfile_posix.cpp, textfile_win32.cpp).
    std::size_t ReadChunk(unsigned char* into, std::size_t size);  // 0 at the end of the file; throws
    void CloseChecked();                                           // throws, the handle gone all the same
    void CloseQuietly() noexcept;

    std::string name_;
    Handle handle_ = kNoHandle;
    Mode mode_ = Mode::Closed;
    bool finished_ = false;       // the end of the file or a byte 26 is in the buffer: no more reads
    std::size_t end_ = 0;         // the end of what was read, or the first byte 26 in it
    std::size_t linesAhead_ = 0;  // LFs in the buffer not yet read past
    std::size_t tail_ = 0;        // just past the buffer's last LF
    std::size_t pos_ = 0;         // where the unread rest starts: 0 while linesAhead_ > 0, then tail_
    std::uint64_t unread_ = 0;    // bytes of the size at opening not yet read
    std::stop_token stop_;
    struct BufferDeleter {
        void operator()(unsigned char* p) const noexcept;
    };
    std::unique_ptr<unsigned char[], BufferDeleter> buffer_;  // made with the TextFile, so no opening allocates
    std::atomic<std::uint64_t> bytesRead_{0};
};

}  // namespace tul::text
