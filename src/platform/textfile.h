#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tul::platform {

// True only for an existing file that is not a directory. Links are followed, so a dangling link
// or a link loop counts as absent, like a directory.
bool FileExists(const std::string& name);

// A text file bound to a name, read line by line. Every operation checks its outcome at once and
// throws InOutError on failure, with the operating system's own error code. Reading streams
// through one fixed buffer and keeps nothing, so a line of any length costs the same memory as a
// short one. Names are UTF-8. textfile.cpp holds what every system shares; textfile_posix.cpp
// and textfile_win32.cpp hold the rest, one of them built for each system.
class TextFile {
public:
    TextFile() = default;
    ~TextFile();  // closes a still-open file quietly, so an abandoned step leaks no handle
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Binds to a name, resolved against the working directory when the file is opened.
    // A handle still open from an earlier, abandoned use is closed quietly.
    void Assign(std::string name);

    // Creates or truncates the file and opens it for writing.
    void Rewrite();

    // Creates the file exclusively (never truncates) and opens it for writing: true if created.
    // False if a file that is not a directory already has the name; then nothing is open.
    // A directory of that name fails with access denied (code 5); a dangling link gets its
    // target created, a link loop fails with the system's code for it.
    bool CreateNew();

    // Opens for reading, closing whatever handle is open first. A directory fails with access
    // denied (code 5).
    void Reset();

    // True at the end of the file, or when the next byte is 26 (Ctrl-Z ends a text file).
    bool Eof();

    // Reads and discards up to and including the next LF (so CR LF ends a line too);
    // stops before a byte 26 and at the end of the file.
    void ReadLine();

    void Close();

    // Bytes read since the file was last opened for reading. Safe to call from another thread
    // while one thread reads, so that a window can show how far a long read has come.
    std::uint64_t BytesRead() const noexcept { return bytesRead_.load(std::memory_order_relaxed); }

private:
    enum class Mode { Closed, Reading, Writing };

    // A descriptor on POSIX, a HANDLE on Windows; -1 (INVALID_HANDLE_VALUE there) for none.
    using Handle = std::intptr_t;
    static constexpr Handle kNoHandle = -1;

    // Shared by every system (textfile.cpp).
    void RequireReading() const;
    bool FillBuffer();
    void Opened(Handle handle, Mode mode) noexcept;  // records a handle just opened
    Handle Released() noexcept;                      // forgets the open handle, if any, and returns it

    // One implementation per system.
    std::size_t ReadChunk(unsigned char* into, std::size_t size);  // 0 at the end of the file
    void CloseChecked();
    void CloseQuietly() noexcept;

    std::string name_;
    Handle handle_ = kNoHandle;
    Mode mode_ = Mode::Closed;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::atomic<std::uint64_t> bytesRead_{0};
    std::array<unsigned char, 4096> buffer_{};
};

}  // namespace tul::platform
