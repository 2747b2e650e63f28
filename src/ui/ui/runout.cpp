// The run's results out of the program: the row a results screen makes, the clipboard, the
// window «Результаты сеанса», the run's CSV file, and closing with results in no file.

#include "platform/application.h"
#include "questionnaire/scoring.h"
#include "ui/session.h"
#include "ui/tul.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <numeric>
#include <vector>

namespace tul::ui {

namespace {

LocalDateTime Now()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

}  // namespace

void TtulForm::HoldShownSheet(tul::EntryMode mode, const AnswerSheet& positions)
{
    RunRow row;
    row.Number = Record.NextNumber();
    row.Mode = mode;
    row.Positions = positions;
    row.Result = ScoreSheet(positions);
    row.Recorded = Now();  // the time the results came up, which the row keeps
    // A sheet keyed twice: the passes agreed, or their differences were settled to the paper.
    row.DoubleChecked = SheetChecked();
    row.Settled = SettledItems();
    shownSheet_ = row;
    shownHeld_ = true;
    numberLab->SetCaption(QStringLiteral("Испытуемый № %1").arg(row.Number));
    copyResults->setEnabled(true);
}

void TtulForm::ForgetShownSheet()
{
    if (shownHeld_)
        shownSheet_.reset();
    shownHeld_ = false;
    copyResults->setEnabled(false);
}

void TtulForm::RecordShownSheet()
{
    if (!shownSheet_ || !shownHeld_)
        return;
    shownSheet_ = Record.Add(*shownSheet_);
    shownHeld_ = false;
    FollowRecord();
}

void TtulForm::WriteThroughRecord()
{
    try {
        Record.WriteThrough();
    } catch (...) {
        FollowRecord();
        throw;
    }
    FollowRecord();
}

// A closed table window follows when it is shown again: the rows it would take meanwhile cost
// the keying nothing.
void TtulForm::FollowRecord()
{
    if (sessionWindow_ && sessionWindow_->isVisible())
        sessionWindow_->Follow();
}

TSessionWindow& TtulForm::SessionWindow()
{
    if (!sessionWindow_) {
        sessionWindow_ = new TSessionWindow(Record, this, [this] { ChooseRunFile(true); });
        platform::CentreOver(*sessionWindow_, *this);
    }
    return *sessionWindow_;
}

void TtulForm::sessionClick()
{
    TSessionWindow& window = SessionWindow();
    window.Follow();
    window.show();
    window.raise();
    window.activateWindow();
}

void TtulForm::saveToClick() { ChooseRunFile(false); }

// What the choice came to is said below the table of the run: chosen with the table's own
// button, where the focus stays on it; from the menu, the table comes up with it, and its focus
// reads it. A failure is the error box's, and the focus goes back where it was.
void TtulForm::ChooseRunFile(bool fromTable)
{
    QWidget* parent = fromTable ? static_cast<QWidget*>(sessionWindow_) : static_cast<QWidget*>(this);
    const QString path = ChooseResultsFile(parent, QStringLiteral("Сохранять результаты сеанса в файл"));
    if (path.isEmpty())
        return;
    const QFileInfo before(path);
    const bool added = before.isFile() && before.size() > 0;
    std::size_t written = 0;
    try {
        written = Record.ChooseRunFile(path.toStdString());
    } catch (...) {
        FollowRecord();
        throw;
    }
    SessionWindow().RunFileChosen(written, added);
    if (!fromTable)
        sessionClick();
}

// The respondent on the results screen, one row with no header, as the run records it.
void TtulForm::copyResultsClick()
{
    if (shownSheet_ && Box3->isVisible())
        CopyRows({&*shownSheet_}, false);
}

bool TtulForm::FormCloseQuery()
{
    RecordShownSheet();  // a sheet on its results screen counts once the operator leaves it
    if (!Record.RunFile().empty()) {
        try {
            WriteThroughRecord();
        } catch (const std::exception& error) {
            platform::ShowException(error);
        }
    }
    const std::size_t unsaved = Record.UnsavedCount();
    if (unsaved == 0)
        return true;
    QMessageBox box(QMessageBox::Question, windowTitle(), QStringLiteral("Сохранить результаты сеанса?"),
                    QMessageBox::NoButton, this);
    box.setObjectName("closeQuery");
    box.setWindowRole(QStringLiteral("closeQuery"));  // how a test of the real program finds it
    box.setInformativeText(QStringLiteral("Не записаны ни в один файл: %1 из %2 испытуемых сеанса. "
                                          "Без сохранения они будут потеряны.")
                               .arg(unsaved)
                               .arg(Record.Rows().size()));
    QPushButton* save = box.addButton(QStringLiteral("&Сохранить…"), QMessageBox::AcceptRole);
    save->setObjectName("save");
    QPushButton* discard = box.addButton(QStringLiteral("&Не сохранять"), QMessageBox::DestructiveRole);
    discard->setObjectName("discard");
    QPushButton* cancel = box.addButton(QStringLiteral("&Отмена"), QMessageBox::RejectRole);
    cancel->setObjectName("cancel");
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == discard)
        return true;
    if (box.clickedButton() != save)
        return false;
    const QString path = ChooseResultsFile(this, QStringLiteral("Сохранить результаты сеанса в файл"));
    if (path.isEmpty())
        return false;
    std::vector<std::size_t> unsavedRows;
    for (std::size_t index = 0; index < Record.Rows().size(); ++index)
        if (!Record.Saved(index))
            unsavedRows.push_back(index);
    Record.SaveTo(path.toStdString(), unsavedRows);  // a failure: the box, and the program stays
    return true;
}

}  // namespace tul::ui
