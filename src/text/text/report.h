#pragma once

// The report step of the results screen, apart from the window so that it can run on a worker
// thread and be driven by tests and the fuzzer without a window.

#include "text/textfile.h"

namespace tul::text {

inline constexpr const char* ReportFileName = "report.txt";

// Makes sure "report.txt" exists in the working directory and reads it through, through
// ReportFile; nothing read is kept. Blocks until the end of the file; a failure throws
// InOutError from the operation that failed; ReportFile, if left open, closes when destroyed.
// The rules of TextFile hold: only "report.txt" itself is ever created, never through a link,
// and only a regular file is read, wherever links lead (anything else: "File access denied").
void RunReportStep(TextFile& ReportFile);

}  // namespace tul::text
