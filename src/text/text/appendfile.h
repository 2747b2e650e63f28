#pragma once

// A file opened to have lines added at its end: what the results file needs of the system, one
// implementation for each (appendfile_posix.cpp, appendfile_win32.cpp). Every failure throws
// InOutError with the system's code.

#include <cstdint>
#include <string>
#include <string_view>

namespace tul::text {

// Whether two names of files, as the user chose them, name one file: the same text, or on
// Windows, where a name's letters may be written in either case, the same full path in any case.
bool SameFileName(const std::string& one, const std::string& other);

class AppendFile {
public:
    // Opens the regular file `path` (UTF-8) for appending and for reading, creating it empty if
    // there is none. Nothing is truncated: a write can only ever go to the file's end. A name
    // that leads to anything but a regular file (a directory, a device, a pipe) is refused with
    // AccessDenied.
    static AppendFile Open(const std::string& path);

    AppendFile(AppendFile&& other) noexcept;
    AppendFile& operator=(AppendFile&&) = delete;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    ~AppendFile();  // closes; the data went to the disk with Sync, so nothing is lost here

    std::uint64_t Size() const;
    // Up to `count` bytes from `offset`; fewer at the file's end.
    std::string ReadAt(std::uint64_t offset, std::size_t count) const;
    // Adds `bytes` at the end in one write. Should the system take only part of it (a disk that
    // fills up), the rest is tried once; if that fails too, the file is cut back to the size it
    // had before, so that no part of `bytes` stays, and the failure is thrown.
    void Append(std::string_view bytes);
    // Flushes what was written through every cache to the disk itself.
    void Sync();
    // After the file was created: makes its name as lasting as its content.
    void SyncName();

private:
    AppendFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    std::intptr_t handle_;
    std::string path_;
};

}  // namespace tul::text
