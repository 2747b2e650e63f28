// The results screen: scoring one respondent and showing the six scores.

#include "platform/offthread.h"
#include "questionnaire/answers.h"
#include "questionnaire/scoring.h"
#include "text/report.h"
#include "text/textfile.h"
#include "ui/texts.h"
#include "ui/tul.h"

#include <QLocale>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tul::ui {

namespace {

// How long the go-on button of a results screen takes no key after the screen comes up.
constexpr int ResultsKeyHoldMs = 500;

using platform::SetLeft;
using platform::SetTop;
using platform::Visible;

// One space, then the score, or a dash where an item of its scale has no answer.
void AppendScore(platform::Label* label, std::optional<std::uint8_t> score)
{
    label->SetCaption(label->Caption() + u' ' + (score ? QString::number(*score) : QStringLiteral("—")));
}

// What AppendScore added, taken off again.
void TakeScoreOff(platform::Label* label)
{
    const QString caption = label->Caption();
    label->SetCaption(caption.left(caption.lastIndexOf(u' ')));
}

std::array<platform::Label*, ScoreCount> ResultLabels(const TtulForm& form)
{
    return {form.ojLab, form.s1Lab, form.s2Lab, form.s3lab, form.s4lab, form.s5lab};
}

// "Нет ответа: 2 (№ 5, 17)"
QString MissingLine(const std::vector<std::uint8_t>& missing)
{
    QStringList items;
    for (const std::uint8_t item : missing)
        items << QString::number(item);
    return QStringLiteral("Нет ответа: %1 (№ %2)").arg(missing.size()).arg(items.join(QStringLiteral(", ")));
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
                               "Прервать чтение можно кнопкой «Прервать» или Esc,\nответы не потеряются.")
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

// Whether the sheet was checked by double entry, and what was settled; empty for a sheet keyed
// once and on screen.
QString CheckLine(const TtulForm& form)
{
    if (!form.SheetChecked())
        return {};
    if (form.SettledItems() == 0)
        return QStringLiteral("Проверен двойным вводом: расхождений нет");
    return QStringLiteral("Проверен двойным вводом, исправлено: %1").arg(form.SettledItems());
}

}  // namespace

void ShowResults()
{
    TtulForm& form = *tulForm;

    // Keyed on a copy: the store takes the keyed codes only once the results are shown,
    // so a renewed try after a failed report step scores the codes as they were stored.
    const AnswerSheet stored = Answers;
    const AnswerSheet keyed = KeyedCodes(stored);
    const SheetResult result = ScoreSheet(stored);

    SetLeft(form.Box3, 40);
    SetTop(form.Box3, 8);
    form.Box3->show();

    RunReportStepOffThread();  // the window answers meanwhile; a failure ends ShowResults here
    Answers = keyed;

    const auto labels = ResultLabels(form);
    for (std::size_t i = 0; i < ScoreCount; ++i)
        AppendScore(labels[i], result.Scores[i]);
    form.missingLab->SetCaption(result.Complete() ? QString() : MissingLine(result.Missing));
    form.missingLab->setVisible(!result.Complete());
    form.checkLab->SetCaption(CheckLine(form));
    form.checkLab->setVisible(!form.checkLab->Caption().isEmpty());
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
    // A key typed ahead on the last item, or a held one, does not go on past the scores unseen.
    form.next->HoldKeys(ResultsKeyHoldMs);
    form.next1->HoldKeys(ResultsKeyHoldMs);
}

void TakeBackResults()
{
    TtulForm& form = *tulForm;
    form.Box3->hide();
    form.next1->hide();
    form.missingLab->hide();
    form.checkLab->hide();
    form.ForgetShownSheet();
    for (platform::Label* label : ResultLabels(form))
        TakeScoreOff(label);
    Answers = KeyedCodes(Answers);  // keyed twice: the codes as stored
    Answers[CurrentItem] = 0;
    form.Box2->show();
}

void PutPlaceholderCaptions()
{
    TtulForm& form = *tulForm;
    const std::array<platform::Label*, 6> labels{form.ojLab, form.s1Lab, form.s2Lab,
                                                 form.s3lab, form.s4lab, form.s5lab};
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i]->SetCaption(QString::fromUtf8(ResultCaptions[i]));
    form.missingLab->hide();
    form.missingLab->SetCaption(QString());
    form.checkLab->hide();
    form.checkLab->SetCaption(QString());
}

}  // namespace tul::ui
