// Runs the report step once in the working directory, as the results screen does, and prints
// how it ended: "read N bytes", or the message of the input/output error and its code. For tests
// that need a fresh process, for instance one with a preloaded read().

#include "text/inouterror.h"
#include "text/report.h"
#include "text/textfile.h"

#include <cstdio>

int main()
{
    tul::text::TextFile ReportFile;
    try {
        tul::text::RunReportStep(ReportFile);
    } catch (const tul::text::InOutError& e) {
        std::printf("%s (code %d) after %llu bytes\n", e.what(), e.ErrorCode(),
                    static_cast<unsigned long long>(ReportFile.BytesRead()));
        return 0;
    }
    std::printf("read %llu bytes\n", static_cast<unsigned long long>(ReportFile.BytesRead()));
    return 0;
}
