#pragma once

// The report step of the results screen, apart from the window so that it can run on a worker
// thread and be driven by tests and the fuzzer without a window.

#include "text/inouterror.h"
#include "text/textfile.h"
#include "text/workfolder.h"

namespace tul::text {

inline constexpr const char* ReportFileName = "report.txt";

// What the report step was doing when it failed.
enum class ReportOperation {
    Creating,  // creating the missing file
    Opening,   // opening it for reading
    Reading,   // testing for its end, reading a line
    Closing,   // closing it, after creating or after reading
};

// The input/output error of a failed report step: the error itself (its code and its message
// unchanged), what the step was doing, and whether the working folder was gone.
class ReportStepError : public InOutError {
public:
    ReportStepError(int code, ReportOperation operation, WorkingFolderState folder = WorkingFolderState::There)
        : InOutError(code), operation_(operation), folder_(folder)
    {
    }
    ReportOperation Operation() const noexcept { return operation_; }
    WorkingFolderState Folder() const noexcept { return folder_; }

private:
    ReportOperation operation_;
    WorkingFolderState folder_;
};

// Makes sure "report.txt" exists in the working directory and reads it through, through
// ReportFile; nothing read is kept. A working folder that was removed is first looked for
// again by its path (ReturnToWorkingFolder). Blocks until the end of the file; a failure throws
// ReportStepError from the operation that failed; ReportFile, if left open, closes when destroyed.
// The rules of TextFile hold: only "report.txt" itself is ever created, never through a link,
// and only a regular file is read, wherever links lead (anything else: "File access denied").
void RunReportStep(TextFile& ReportFile);

}  // namespace tul::text
