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
// throws InOutError on failure. Reading streams through one fixed buffer and keeps nothing, so a
// line of any length costs the same memory as a short one.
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
    // A directory of that name fails with the code for EISDIR (access denied); a dangling link
    // gets its target created, a link loop fails with ELOOP.
    bool CreateNew();

    // Opens for reading, closing whatever handle is open first. A directory fails with the code
    // for EISDIR (access denied).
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

    void RequireReading() const;
    bool FillBuffer();
    void CloseChecked();
    void CloseQuietly() noexcept;

    std::string name_;
    int fd_ = -1;
    Mode mode_ = Mode::Closed;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::atomic<std::uint64_t> bytesRead_{0};
    std::array<unsigned char, 4096> buffer_{};
};

}  // namespace tul::platform
