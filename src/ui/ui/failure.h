#pragma once

// What the error box says below its message when the report step fails: in Russian, what could
// not be done, in which folder, and how the user goes on in the running mode. The message itself
// stays the input/output error's own ("File access denied.").

#include "questionnaire/runrow.h"
#include "text/report.h"
#include "text/resultsfile.h"

#include <QString>

#include <exception>
#include <optional>

namespace tul::ui {

using text::ReportOperation;

// The two ways of entering answers (those a run's rows record); each goes on after a failure in
// its own way.
using EntryMode = tul::EntryMode;

// What stands at "report.txt" in the folder when the box comes up.
enum class ReportPath { NoFolder, Folder };

// The line for an input/output error with this code, raised while doing `operation` (nothing:
// not known, and the line is worded to be true of any of them) on "report.txt" in `folder` (its
// full path in the system's own notation, shown as platform::PathForLine makes it; empty if the
// system cannot tell it). Where the folder is gone (`folderState`), the cause is that, whatever
// the code. Access denied where a folder is named "report.txt" (`found`) names the folder.
QString FailureLine(int code, std::optional<ReportOperation> operation, const QString& folder, EntryMode mode,
                    text::WorkingFolderState folderState = text::WorkingFolderState::There,
                    ReportPath found = ReportPath::NoFolder);

// Which file a failure of a results file was in: the run's file, which takes the rows waiting
// with the next that is recorded, or another one being chosen or saved to, which takes nothing
// until it is chosen again.
enum class ResultsFile { Run, Chosen };

// The line for a failure of the results file at `path`, and for a file refused as another table.
QString ResultsFailureLine(int code, text::ResultsOperation operation, const QString& path, ResultsFile which);
QString ForeignFileLine(const QString& path);

// The line for an exception that escaped a handler of the main window: empty for anything but an
// input/output error, or with no main window. Reads the folder and the running mode as they are
// now, which is how they were when the step failed.
QString ExplainFailure(const std::exception& error);

}  // namespace tul::ui
