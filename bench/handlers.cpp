// One respondent's handlers: the twenty-one handler calls that key one whole answer sheet in
// blank-entry mode, on Qt's offscreen platform: the call that starts the sheet, then twenty
// presses of the answer buttons, the last of which shows the results and runs the report step
// over an existing empty "report.txt". Only the handlers are timed: building and showing the
// windows, and the painting that the event loop does after each handler, are not.

#include "questionnaire/answers.h"
#include "questionnaire/scoring.h"
#include "ui/about.h"
#include "ui/tul.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using tul::ui::TtulForm;

// One sheet, a code per item; every answer button is pressed at least twice.
constexpr std::array<int, 20> kSheet{4, 1, 7, 2, 6, 3, 5, 4, 1, 7, 2, 6, 3, 5, 4, 4, 1, 7, 2, 6};
constexpr std::array<void (TtulForm::*)(), 7> kAnswerButtons{
    &TtulForm::B1Click, &TtulForm::B2Click, &TtulForm::B3Click, &TtulForm::B4Click,
    &TtulForm::B5Click, &TtulForm::B6Click, &TtulForm::B7Click,
};

// Lets the event loop do what follows a handler: painting, layout, the window system.
void Settle() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

bool WaitUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

struct StartScreen {
    StartScreen()
    {
        tul::CurrentItem = 0;
        tul::Answers.Clear();
        main = std::make_unique<TtulForm>();
        about = std::make_unique<tul::ui::TAboutBox>();
        main->show();
        WaitUntil([this] { return main->windowHandle() && main->windowHandle()->isExposed(); });
        Settle();
    }
    std::unique_ptr<TtulForm> main;
    std::unique_ptr<tul::ui::TAboutBox> about;
};

// The twenty presses of one sheet, from "Утверждение № 1" to the results screen. The event
// loop runs between the presses, untimed, as it does between an operator's key strokes.
// With no state the presses are not being timed.
void PressTheSheet(benchmark::State* state, TtulForm& form)
{
    for (int code : kSheet) {
        if (state)
            state->PauseTiming();
        Settle();
        if (state)
            state->ResumeTiming();
        (form.*kAnswerButtons[code - 1])();
    }
    // The results are there once the follow-on button is: at once where the report step runs
    // within the handler, after the event loop has brought the step's end where it does not.
    if (form.next1->isHidden())
        WaitUntil([&form] { return !form.next1->isHidden(); });
}

// The total that the sheet's results screen must show.
QString ExpectedTotal()
{
    tul::AnswerSheet stored;
    for (int item = 1; item <= 20; ++item)
        stored[item] = static_cast<tul::AnswerCode>(kSheet[item - 1]);
    return QString::number(tul::SumScores(tul::KeyedCodes(stored)).Total);
}

// A sheet that did not reach its results would have timed nothing worth knowing.
bool ReachedResults(const TtulForm& form)
{
    static const QString total = u' ' + ExpectedTotal();
    return !form.next1->isHidden() && form.Box2->isHidden() && form.ojLab->Caption().endsWith(total);
}

// The first sheet of a run: "Ввод с бланков" on the start screen, then twenty presses. Each
// iteration gets windows of its own, built and shown untimed, so that every sheet meets the
// controls as a run's first sheet does, before any of them has been shown.
void FirstSheetOfARun(benchmark::State& state)
{
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<StartScreen>();
        TtulForm& form = *screen->main;
        state.ResumeTiming();

        form.blankClick();
        PressTheSheet(&state, form);

        state.PauseTiming();
        Settle();
        const bool reached = ReachedResults(form);
        screen.reset();
        Settle();
        state.ResumeTiming();
        if (!reached) {
            state.SkipWithError("the sheet did not reach its results screen");
            break;
        }
    }
    state.SetLabel("blankClick + 20 answer presses");
}

// Every later sheet: "Следующий испытуемый" on the results screen, then twenty presses, on
// the same windows, sheet after sheet, as an operator keys a pile of them.
void NextSheet(benchmark::State& state)
{
    StartScreen screen;
    TtulForm& form = *screen.main;
    form.blankClick();
    PressTheSheet(nullptr, form);
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        Settle();
        state.ResumeTiming();

        form.next1Click();
        PressTheSheet(&state, form);

        state.PauseTiming();
        const bool reached = ReachedResults(form);
        state.ResumeTiming();
        if (!reached) {
            state.SkipWithError("the sheet did not reach its results screen");
            break;
        }
    }
    state.SetLabel("next1Click + 20 answer presses");
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A runtime directory of its own where the session has none, as the toolkit wants one.
    QTemporaryDir runtimeDirectory;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDirectory.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDirectory.path()));
    int qtArgc = 1;
    QApplication application(qtArgc, argv);

    // An existing, empty report file in a working directory of our own.
    QTemporaryDir workingDirectory;
    if (!workingDirectory.isValid() || !QDir::setCurrent(workingDirectory.path()) ||
        !QFile("report.txt").open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "bench_handlers: cannot prepare a working directory with an empty report.txt\n");
        return 1;
    }

    // Wall-clock time, as the report step may run on another thread; the median of nine runs.
    for (auto* sheet : {benchmark::RegisterBenchmark("blank_entry_sheet/first_of_a_run", FirstSheetOfARun),
                        benchmark::RegisterBenchmark("blank_entry_sheet/next", NextSheet)})
        sheet->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime()
            ->MinTime(0.05)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
