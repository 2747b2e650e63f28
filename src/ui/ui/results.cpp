// The results screen: scoring one respondent and showing the six scores.

#include "platform/offthread.h"
#include "questionnaire/answers.h"
#include "questionnaire/scoring.h"
#include "text/report.h"
#include "text/textfile.h"
#include "ui/tul.h"

#include <QLocale>

#include <array>
#include <cstdint>
#include <memory>

namespace tul::ui {

namespace {

using platform::SetLeft;
using platform::SetTop;
using platform::Visible;

void AppendScore(platform::Label* label, std::uint8_t score)
{
    label->SetCaption(label->Caption() + u' ' + QString::number(score));
}

// The report step off the window's thread. The worker shares the file with the progress
// window, which shows how many bytes have been read; it owns its share, so that a step given up
// while the program ends, or stopped by the user, still has its file until it ends (at its next
// read, which sees the stop), and closes it then.
void RunReportStepOffThread()
{
    auto ReportFile = std::make_shared<text::TextFile>();
    platform::ProgressNote note;
    note.title = tulForm->windowTitle();
    note.text = QStringLiteral("Идёт чтение файла «%1».\nРезультаты появятся, когда чтение закончится.\n"
                               "Прервать чтение можно кнопкой «Прервать» или Esc,\nответы сохранятся.")
                    .arg(QString::fromUtf8(text::ReportFileName));
    note.howFar = [ReportFile] {
        return QStringLiteral("Прочитано байт: ") +
               QLocale(QLocale::Russian, QLocale::Russia).toString(qulonglong{ReportFile->BytesRead()});
    };
    platform::RunOffThread(
        [ReportFile](const std::stop_token& stop) {
            ReportFile->StopWhen(stop);
            text::RunReportStep(*ReportFile);
        },
        note);
}

}  // namespace

void ShowResults()
{
    TtulForm& form = *tulForm;

    // Keyed on a copy: the store takes the keyed codes only once the results are shown,
    // so a renewed try after a failed report step scores the codes as they were stored.
    const AnswerSheet stored = Answers;
    const AnswerSheet keyed = KeyedCodes(stored);
    const Scores scores = SumScores(keyed);

    SetLeft(form.Box3, 40);
    SetTop(form.Box3, 8);
    form.Box3->show();

    RunReportStepOffThread();  // the window answers meanwhile; a failure ends ShowResults here
    Answers = keyed;

    AppendScore(form.ojLab, scores.Total);
    AppendScore(form.s1Lab, scores.Goals);
    AppendScore(form.s2Lab, scores.Process);
    AppendScore(form.s3lab, scores.Result);
    AppendScore(form.s4lab, scores.SelfControl);
    AppendScore(form.s5lab, scores.LifeControl);
    // The row these results make; on screen it counts at once, a sheet once the operator goes on.
    form.HoldShownSheet(Visible(form.Box1) ? tul::EntryMode::OnScreen : tul::EntryMode::Blank, stored);

    form.SetOuterHeight(250);
    form.SetOuterWidth(450);

    // Both follow-on buttons are placed; the mode, read from the controls, decides which shows.
    SetTop(form.next, 160);
    SetLeft(form.next, 186);
    if (Visible(form.Box1))
        form.next->show();
    SetTop(form.next1, 160);
    SetLeft(form.next1, (form.OuterWidth() - form.next1->width()) / 2);
    if (form.BlankEntryMode())
        form.next1->show();
}

void PutPlaceholderCaptions()
{
    TtulForm& form = *tulForm;
    const std::array<std::pair<platform::Label*, const char*>, 6> placeholders{{
        {form.ojLab, "Осмысленность жизни ______ "},
        {form.s1Lab, "Цели ____________________"},
        {form.s2Lab, "Процесс __________________"},
        {form.s3lab, "Результат ________________"},
        {form.s4lab, "Локус-контроль - Я ______"},
        {form.s5lab, "Локус-контроль - жизнь __"},
    }};
    for (const auto& [label, caption] : placeholders)
        label->SetCaption(QString::fromUtf8(caption));
}

}  // namespace tul::ui
