#pragma once

// The record of the run: every respondent scored in this run, in the order scored, and where the
// rows have been written. The clipboard, the table of the run and the results file all read it.

#include "questionnaire/runrow.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace tul::ui {

class RunRecord {
public:
    // The number the next row will have: what the results screen shows for a sheet not yet
    // recorded, so that it can be written on the paper.
    unsigned NextNumber() const { return static_cast<unsigned>(rows_.size()) + 1; }

    // Records a respondent as `row` has it (the mode, the time, the answers as keyed positions, 0
    // where none, and the check by double entry); the number and the scores are given here.
    const RunRow& Add(const RunRow& row);

    const std::vector<RunRow>& Rows() const { return rows_; }

    // The run's results file: empty until the user chose one.
    const std::string& RunFile() const { return runFile_; }

    // Whether `path` names the run's file.
    bool IsRunFile(const std::string& path) const;

    // Makes `path` the run's file and writes every row recorded so far into it; the run's file
    // chosen again takes only the rows not yet in it. Returns how many rows went in.
    std::size_t ChooseRunFile(const std::string& path);

    // Writes to the run's file the rows not yet in it, each a whole line, flushed to the disk
    // before it returns; nothing without a run file. A failure throws the file's error, and the
    // rows not written stay in memory, to be written with the next or by SaveTo.
    void WriteThrough();

    // Writes the rows with these indexes (all when empty) to `path`. The run's file itself takes
    // the rows not yet in it, whichever were chosen, so that no row goes into it twice.
    void SaveTo(const std::string& path, std::span<const std::size_t> indexes = {});

    // Rows that are in no file yet.
    std::size_t UnsavedCount() const;
    bool Saved(std::size_t index) const { return saved_[index]; }

    // What a results file begins with: the byte-order mark and the line of column names.
    static std::string FileHeader();
    static std::string CsvLineOf(const RunRow& row);

private:
    void Write(const std::string& path, std::span<const std::size_t> indexes);

    std::vector<RunRow> rows_;
    std::vector<bool> saved_;  // the row is in some file for good
    std::string runFile_;
    std::size_t inRunFile_ = 0;  // rows [0, inRunFile_) are in the run's file
};

}  // namespace tul::ui
