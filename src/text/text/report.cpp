#include "text/report.h"

namespace tul::text {

// The file is created exclusively, never truncated, in case another program wrote it after
// the existence test. A file just created is closed before it is opened for reading, as opening
// would close it anyway, so that a failure of that close is told as one.
void RunReportStep(TextFile& ReportFile)
{
    const WorkingFolderState folder = ReturnToWorkingFolder();
    ReportOperation doing = ReportOperation::Creating;
    try {
        ReportFile.Assign(ReportFileName);
        if (!FileExists(ReportFileName) && ReportFile.CreateNew()) {
            doing = ReportOperation::Closing;
            ReportFile.Close();
        }
        doing = ReportOperation::Opening;
        ReportFile.Reset();
        doing = ReportOperation::Reading;
        while (!ReportFile.Eof())
            ReportFile.ReadLine();
        doing = ReportOperation::Closing;
        ReportFile.Close();
    } catch (const InOutError& error) {
        throw ReportStepError(error.ErrorCode(), doing, folder);
    }
}

}  // namespace tul::text
