#include "ui/report.h"

namespace tul::ui {

// The file is created exclusively, never truncated, in case another program wrote it after
// the existence test.
void RunReportStep(platform::TextFile& ReportFile)
{
    ReportFile.Assign(ReportFileName);
    if (!platform::FileExists(ReportFileName))
        ReportFile.CreateNew();
    ReportFile.Reset();
    while (!ReportFile.Eof())
        ReportFile.ReadLine();
    ReportFile.Close();
}

}  // namespace tul::ui
