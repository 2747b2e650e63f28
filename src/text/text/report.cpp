#include "text/report.h"

namespace tul::text {

// The file is created exclusively, never truncated, in case another program wrote it after
// the existence test.
void RunReportStep(TextFile& ReportFile)
{
    ReportFile.Assign(ReportFileName);
    if (!FileExists(ReportFileName))
        ReportFile.CreateNew();
    ReportFile.Reset();
    while (!ReportFile.Eof())
        ReportFile.ReadLine();
    ReportFile.Close();
}

}  // namespace tul::text
