/*
 * Opens the file anew on each call, compares its first bytes with the header, then appends the
 * lines and flushes once after the last. OpenForResults returns the open file and sets
 * needsLineBreak, which AppendResults clears with the first line it adds. An InOutError from
 * either half is rethrown with the operation that tells which half failed.
 */
#include "text/resultsfile.h"

#include "text/appendfile.h"

#include <optional>

namespace tul::text {

namespace {

// Opens the file and makes it one the lines can be added to; a new or emptied file gets the
// header, flushed with its name.
AppendFile OpenForResults(const std::string& path, std::string_view header, bool& needsLineBreak)
{
    std::optional<AppendFile> file;
    try {
        file.emplace(AppendFile::Open(path));
        const std::uint64_t size = file->Size();
        if (size == 0) {
            file->Append(header);
            file->Sync();
            file->SyncName();
            needsLineBreak = false;
            return std::move(*file);
        }
        // ForeignFileError is no InOutError, so it passes the catch below unchanged.
        if (size < header.size() || file->ReadAt(0, header.size()) != header)
            throw ForeignFileError(path);
        // An empty file has returned above, so size - 1 cannot wrap.
        needsLineBreak = file->ReadAt(size - 1, 1) != "\n";
    } catch (const InOutError& error) {
        throw ResultsFileError(error.ErrorCode(), ResultsOperation::Opening, path);
    }
    return std::move(*file);
}

}  // namespace

void AppendResults(const std::string& path, std::string_view header, std::span<const std::string> lines)
{
    bool needsLineBreak = false;
    AppendFile file = OpenForResults(path, header, needsLineBreak);
    try {
        for (const std::string& line : lines) {
            if (needsLineBreak) {
                // The break shares one Append with the line, so a partial write is cut back to
                // before both.
                file.Append("\r\n" + line);
                needsLineBreak = false;
            } else {
                file.Append(line);
            }
        }
        file.Sync();
    } catch (const InOutError& error) {
        throw ResultsFileError(error.ErrorCode(), ResultsOperation::Writing, path);
    }
}

}  // namespace tul::text
