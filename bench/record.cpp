// The run's record at 5,000 rows, on Qt's offscreen platform: what a row costs in memory, and the
// time of the handler that goes on to the next sheet (the row recorded, appended to the run's
// file and flushed to the disk, the open window «Результаты сеанса» following) at the first rows
// and at the last. The sheets are keyed by calling the handlers, as bench_handlers does.
//
//   bench_record [ROWS [--no-window]]   (5000 unless told; --no-window: «Результаты сеанса» not
//                                       opened); the file goes to $TMPDIR (/tmp unless set)

#include "questionnaire/answers.h"
#include "ui/about.h"
#include "ui/tul.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using tul::ui::TtulForm;

constexpr std::array<void (TtulForm::*)(), 7> kAnswerButtons{
    &TtulForm::B1Click, &TtulForm::B2Click, &TtulForm::B3Click, &TtulForm::B4Click,
    &TtulForm::B5Click, &TtulForm::B6Click, &TtulForm::B7Click,
};

std::size_t HeapInUse() { return mallinfo2().uordblks; }

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 5000;
    QTemporaryDir dir(QDir::tempPath() + "/tul-bench-record.XXXXXX");
    QDir::setCurrent(dir.path());

    tul::CurrentItem = 0;
    tul::Answers.Clear();
    auto form = std::make_unique<TtulForm>();
    auto about = std::make_unique<tul::ui::TAboutBox>();
    form->show();
    QCoreApplication::processEvents();
    form->Record.ChooseRunFile((dir.path() + "/run.csv").toStdString());
    if (!(argc > 2 && std::string_view(argv[2]) == "--no-window"))
        form->sessionClick();
    QCoreApplication::processEvents();
    form->blankClick();

    std::vector<double> goOnMs;
    goOnMs.reserve(static_cast<std::size_t>(rows));
    std::size_t heapAtFirst = 0;
    unsigned seed = 1;
    for (int row = 0; row < rows; ++row) {
        for (int item = 0; item < 20; ++item) {
            seed = seed * 1103515245u + 12345u;
            (form.get()->*kAnswerButtons[(seed >> 16) % 7])();
        }
        QCoreApplication::processEvents();
        if (row == 0)
            heapAtFirst = HeapInUse();
        QElapsedTimer timer;
        timer.start();
        form->next1Click();
        goOnMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();  // the table window paints its new row
    }
    const std::size_t heapAtLast = HeapInUse();
    const auto first = std::vector<double>(goOnMs.begin(), goOnMs.begin() + std::min(rows, 50));
    const auto last = std::vector<double>(goOnMs.end() - std::min(rows, 50), goOnMs.end());
    std::printf("rows recorded and written:            %zu (file %lld bytes)\n", form->Record.Rows().size(),
                static_cast<long long>(QFileInfo(dir.path() + "/run.csv").size()));
    std::printf("heap per row (rows 1 to %d):        %.0f bytes (sizeof(RunRow) %zu)\n", rows,
                static_cast<double>(heapAtLast - heapAtFirst) / std::max(rows - 1, 1), sizeof(tul::RunRow));
    std::printf("going on to the next sheet, median:   rows 1-50 %.2f ms, last 50 rows %.2f ms\n", Median(first),
                Median(last));
    std::printf("  slowest of the last 50:             %.2f ms\n", *std::max_element(last.begin(), last.end()));
    return 0;
}
