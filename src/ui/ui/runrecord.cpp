#include "ui/runrecord.h"

#include "questionnaire/runtable.h"
#include "questionnaire/scoring.h"
#include "text/appendfile.h"
#include "text/resultsfile.h"
#include "text/tabletext.h"

#include <algorithm>
#include <numeric>

namespace tul::ui {

const RunRow& RunRecord::Add(const RunRow& given)
{
    RunRow row = given;
    row.Number = NextNumber();
    row.Result = ScoreSheet(row.Positions);
    rows_.push_back(std::move(row));
    saved_.push_back(false);
    return rows_.back();
}

std::string RunRecord::FileHeader() { return std::string(text::Utf8ByteOrderMark) + text::CsvLine(RunColumnNames()); }

std::string RunRecord::CsvLineOf(const RunRow& row) { return text::CsvLine(RunRowCells(row)); }

bool RunRecord::IsRunFile(const std::string& path) const
{
    return !runFile_.empty() && text::SameFileName(path, runFile_);
}

std::size_t RunRecord::ChooseRunFile(const std::string& path)
{
    // Chosen again, as after a failed write: its first rows are in it already, and go in once.
    if (IsRunFile(path)) {
        const std::size_t waiting = rows_.size() - inRunFile_;
        WriteThrough();
        return waiting;
    }
    // The rows go in first: a file that cannot take them does not become the run's file.
    std::vector<std::size_t> all(rows_.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    Write(path, all);
    runFile_ = path;
    inRunFile_ = rows_.size();
    return all.size();
}

void RunRecord::WriteThrough()
{
    if (runFile_.empty() || inRunFile_ == rows_.size())
        return;
    std::vector<std::size_t> waiting(rows_.size() - inRunFile_);
    std::iota(waiting.begin(), waiting.end(), inRunFile_);
    Write(runFile_, waiting);
    inRunFile_ = rows_.size();
}

void RunRecord::SaveTo(const std::string& path, std::span<const std::size_t> indexes)
{
    std::vector<std::size_t> chosen(indexes.begin(), indexes.end());
    if (chosen.empty()) {
        chosen.resize(rows_.size());
        std::iota(chosen.begin(), chosen.end(), std::size_t{0});
    }
    if (IsRunFile(path)) {
        // The run's file already holds its first rows: it takes the rest, in order, once each.
        WriteThrough();
        return;
    }
    Write(path, chosen);
}

void RunRecord::Write(const std::string& path, std::span<const std::size_t> indexes)
{
    std::vector<std::string> lines;
    lines.reserve(indexes.size());
    for (const std::size_t index : indexes)
        lines.push_back(CsvLineOf(rows_.at(index)));
    text::AppendResults(path, FileHeader(), lines);
    for (const std::size_t index : indexes)
        saved_[index] = true;
}

std::size_t RunRecord::UnsavedCount() const
{
    return static_cast<std::size_t>(std::count(saved_.begin(), saved_.end(), false));
}

}  // namespace tul::ui
