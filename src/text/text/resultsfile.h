#pragma once

// The results file: a CSV file the user chose, to which whole lines are only ever added. Each
// call opens it by its name, so that a file removed, replaced or locked meanwhile is found out at
// once, adds the lines and flushes them to the disk before it returns.

#include "text/inouterror.h"

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace tul::text {

// What writing the results file was doing when it failed.
enum class ResultsOperation {
    Opening,  // opening or creating it, reading its first line
    Writing,  // adding a line, flushing it to the disk
};

// The input/output error of the results file: the error itself (its code and message unchanged),
// what was being done, and the file's name as the user chose it. None of the lines of the call
// that failed count as written: a line may be in the file all the same, whole, if only the flush
// to the disk failed, and is written again with the next.
class ResultsFileError : public InOutError {
public:
    ResultsFileError(int code, ResultsOperation operation, std::string path)
        : InOutError(code), operation_(operation), path_(std::move(path))
    {
    }
    ResultsOperation Operation() const noexcept { return operation_; }
    const std::string& Path() const noexcept { return path_; }

private:
    ResultsOperation operation_;
    std::string path_;
};

// A file that is not empty and does not begin with the header: some other table, which is
// refused and left exactly as it was.
class ForeignFileError : public std::runtime_error {
public:
    explicit ForeignFileError(std::string path) : std::runtime_error("В файле другие столбцы"), path_(std::move(path))
    {
    }
    const std::string& Path() const noexcept { return path_; }

private:
    std::string path_;
};

// Adds `lines`, each one whole line ending in CR LF, to the file at `path` (UTF-8). A missing or
// empty file is first given `header` (what the file begins with: the byte-order mark and the
// line of column names); a file that begins with it is added to; any other is refused with
// ForeignFileError, unchanged. A file that does not end with a line break (a line cut short by a
// power cut) gets one first, so that a new line never joins an old one.
//
// Each line goes in one write; a write the system takes only in part is taken back (the file cut
// to its size before it), so no part of a line stays. Once all are written the file is flushed
// to the disk, and only then does the call return; a failure throws ResultsFileError. The file is
// never truncated or rewritten otherwise.
void AppendResults(const std::string& path, std::string_view header, std::span<const std::string> lines);

}  // namespace tul::text
