// Blank-entry mode: an operator keys in paper answer sheets, one button press per item.

#include "platform/application.h"
#include "questionnaire/answers.h"
#include "ui/tul.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace tul::ui {

using platform::SetHeight;
using platform::SetLeft;
using platform::SetTop;
using platform::Visible;
using Pass = TtulForm::Pass;

namespace {

constexpr int AnswerBoxHeight = 113;
constexpr int AnswerBoxHeightWithPass = 136;  // room for two lines of the pass below the buttons
constexpr int PassLineHeight = 17;
constexpr int PassLinesHeight = 32;

void ShowItemNumber()
{
    tulForm->blankLabel->SetCaption(QStringLiteral("Утверждение № ") + QString::number(CurrentItem));
}

// The line below the answer buttons: which pass this is, or the difference being settled.
void ShowPassLine(const QString& line)
{
    TtulForm& form = *tulForm;
    form.passLab->SetCaption(line);
    form.passLab->setVisible(!line.isEmpty());
    SetHeight(form.passLab, line.isEmpty() ? PassLineHeight : PassLinesHeight);
    SetHeight(form.Box2, line.isEmpty() ? AnswerBoxHeight : AnswerBoxHeightWithPass);
}

QString SecondPassLine() { return QStringLiteral("Второй ввод: введите этот же бланк ещё раз."); }

// An answer as the paper shows it: the circled digit and its side.
QString AsOnPaper(AnswerCode code)
{
    static const char* const places[8] = {"нет ответа", "«3» слева",  "«2» слева",  "«1» слева",
                                          "«0»",        "«1» справа", "«2» справа", "«3» справа"};
    return QString::fromUtf8(places[code <= 7 ? code : 0]);
}

// The sheet's results are shown; a failed report step gives back the screen it came from, as
// it was before the press, so that a press once the cause is gone shows this sheet's scores.
void ShowSheetResults(const std::function<void()>& giveBack)
{
    TtulForm& form = *tulForm;
    form.Box2->hide();
    try {
        ShowResults();
    } catch (...) {
        form.Box3->hide();
        form.Box2->show();
        giveBack();
        throw;
    }
}

// The first pass is done: the same sheet is keyed again from item 1, with no scores shown.
void StartSecondPass()
{
    TtulForm& form = *tulForm;
    form.FirstPass = Answers;
    form.SheetPass = Pass::Second;
    Answers.Clear();
    CurrentItem = 1;
    ShowItemNumber();
    ShowPassLine(SecondPassLine());
}

}  // namespace

void AdvanceBlankItem()
{
    TtulForm& form = *tulForm;
    if (CurrentItem < ItemCount) {
        CurrentItem = CurrentItem + 1;
        ShowItemNumber();
        return;
    }
    if (form.SheetPass == Pass::First && form.doubleEntry->isChecked()) {
        StartSecondPass();
        return;
    }
    if (form.SheetPass == Pass::Second) {
        form.Check.emplace(form.FirstPass, Answers);
        if (!form.Check->PassesEqual()) {
            form.SheetPass = Pass::Settling;
            ShowDifference();
            return;
        }
    }
    ShowSheetResults([&form] { form.Check.reset(); });
}

// The difference to settle next: its item, and what each pass keyed there.
void ShowDifference()
{
    TtulForm& form = *tulForm;
    const SheetCheck& check = *form.Check;
    const std::uint8_t item = check.ItemToSettle();
    CurrentItem = item;
    ShowItemNumber();
    const QString line = QStringLiteral("Расхождение %1 из %2: первый ввод %3, второй %4. Введите ответ по бланку.")
                             .arg(check.Position() + 1)
                             .arg(check.Differences().size())
                             .arg(AsOnPaper(check.FirstPass()[item]), AsOnPaper(check.SecondPass()[item]));
    ShowPassLine(line);
}

// Takes back the last answer of the sheet being keyed: the item before comes back, with no
// answer stored, and the next press keys it again. Nothing before item 1.
void BackBlankItem()
{
    TtulForm& form = *tulForm;
    if (CurrentItem == 1 && form.SheetPass == Pass::Second) {
        // Nothing keyed in the second pass yet: the last answer of the first is taken back.
        Answers = form.FirstPass;
        form.SheetPass = Pass::First;
        ShowPassLine(QString());
        CurrentItem = ItemCount;
        Answers[CurrentItem] = 0;
        ShowItemNumber();
        return;
    }
    if (CurrentItem <= 1 || CurrentItem > ItemCount)
        return;
    CurrentItem = CurrentItem - 1;
    Answers[CurrentItem] = 0;
    form.blankLabel->SetCaption(QStringLiteral("Утверждение № ") + QString::number(CurrentItem));
}

void TtulForm::blankClick()
{
    bgntest->setVisible(false);
    blank->setEnabled(false);
    SheetPass = Pass::First;
    Check.reset();
    ShowPassLine(QString());
    CurrentItem = 0;
    SetTop(Box2, 20);
    SetLeft(Box2, 65);
    Box2->show();
    AdvanceBlankItem();
}

// Each press stores one answer for the item named on screen (0: no answer) and moves one item
// on.
void TtulForm::AnswerButtonClick(int code)
{
    if (SheetPass != Pass::Settling) {
        Answers[CurrentItem] = static_cast<AnswerCode>(code);
        AdvanceBlankItem();
        return;
    }
    // A difference settled by the paper's answer; after the last, the sheet as the paper has it.
    Check->Settle(static_cast<AnswerCode>(code));
    if (!Check->Settled()) {
        ShowDifference();
        return;
    }
    Answers = Check->Result();
    CurrentItem = ItemCount;
    ShowSheetResults([this] {
        Check->Back();
        ShowDifference();
    });
}

// «Двойной ввод» taken off in the middle of a sheet's check: the first pass stands, as a sheet
// keyed once, and nothing half-checked counts. Put on, it applies from the end of the first pass.
void TtulForm::doubleEntryClick()
{
    if (doubleEntry->isChecked() || SheetPass == Pass::First || !Visible(Box2))
        return;
    Answers = FirstPass;
    SheetPass = Pass::First;
    Check.reset();
    ShowPassLine(QString());
    CurrentItem = ItemCount;
    ShowItemNumber();
    AdvanceBlankItem();
}

void TtulForm::B1Click() { AnswerButtonClick(1); }
void TtulForm::B2Click() { AnswerButtonClick(2); }
void TtulForm::B3Click() { AnswerButtonClick(3); }
void TtulForm::B4Click() { AnswerButtonClick(4); }
void TtulForm::B5Click() { AnswerButtonClick(5); }
void TtulForm::B6Click() { AnswerButtonClick(6); }
void TtulForm::B7Click() { AnswerButtonClick(7); }
void TtulForm::noAnswerClick() { AnswerButtonClick(0); }

// The keys of a sheet being keyed: 1 to 7 press the answer buttons by their place, left to
// right, and 0 «Нет ответа»; Backspace takes the last answer back, from the results of the
// sheet too. Elsewhere they do nothing.
void TtulForm::FormDigitKeyDown(int digit)
{
    const std::array<platform::Button*, 8> buttons{noAnswer, B1, B2, B3, B4, B5, B6, B7};
    if (digit >= 0 && digit <= 7 && Box2->isVisible())
        buttons[static_cast<std::size_t>(digit)]->click();
}

void TtulForm::FormDeleteKeyDown()
{
    if (Box2->isVisible())
        noAnswer->click();
}

void TtulForm::FormBackspaceKeyDown()
{
    if (Box2->isVisible() && SheetPass == Pass::Settling) {
        if (Check->Back()) {  // back to the difference before
            ShowDifference();
        } else {  // before the first: the last answer of the second pass is taken back
            Answers = Check->SecondPass();
            Check.reset();
            SheetPass = Pass::Second;
            CurrentItem = ItemCount;
            Answers[CurrentItem] = 0;
            ShowItemNumber();
            ShowPassLine(SecondPassLine());
        }
    } else if (Box2->isVisible()) {
        BackBlankItem();
    } else if (SheetPending()) {
        TakeBackResults();
        if (SheetPass == Pass::Settling) {  // the last difference comes back, to be settled again
            Check->Back();
            ShowDifference();
        } else {
            Check.reset();
        }
    }
}

bool TtulForm::SheetChecked() const { return SheetPass != Pass::First && Check.has_value() && Check->Settled(); }

std::uint8_t TtulForm::SettledItems() const
{
    return SheetChecked() ? static_cast<std::uint8_t>(Check->Differences().size()) : std::uint8_t{0};
}

bool TtulForm::SheetPending() const { return BlankEntryMode() && Visible(Box3) && Visible(next1); }

// A sheet in the middle of its double entry (begun, and not yet on its results) is not
// recorded when the program closes: nothing half-checked counts. Closing then asks, as for
// results that would be lost; «Отмена», the default, keeps the sheet where it is.
bool TtulForm::MayCloseMidSheet()
{
    if (!Visible(Box2))
        return true;
    QString where;
    switch (SheetPass) {
    case Pass::First:
        if (!doubleEntry->isChecked() || CurrentItem <= 1)
            return true;
        where = QStringLiteral("Идёт первый ввод бланка, утверждение № %1.").arg(CurrentItem);
        break;
    case Pass::Second: where = QStringLiteral("Идёт второй ввод бланка, утверждение № %1.").arg(CurrentItem); break;
    case Pass::Settling:
        where = QStringLiteral("Идёт сверка бланка с первым вводом: расхождение %1 из %2.")
                    .arg(Check->Position() + 1)
                    .arg(Check->Differences().size());
        break;
    }
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QStringLiteral("Бланк не проверен до конца. Закрыть программу?"), QMessageBox::NoButton, this);
    box.setObjectName("closeMidSheet");
    box.setWindowRole(QStringLiteral("closeMidSheet"));  // how a test of the real program finds it
    box.setInformativeText(where + QStringLiteral(" Ответы этого бланка не будут записаны; бланки, введённые раньше, "
                                                  "это не затрагивает."));
    QPushButton* close = box.addButton(QStringLiteral("Закрыть"), QMessageBox::DestructiveRole);
    close->setObjectName("closeAnyway");
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    cancel->setObjectName("cancel");
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == close;
}

void TtulForm::closeEvent(QCloseEvent* event)
{
    bool mayClose = false;  // a question that failed (its error box shown) keeps the sheet
    platform::RunGuarded([&] { mayClose = MayCloseMidSheet(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    Form::closeEvent(event);
}

void TtulForm::next1Click()
{
    if (!(Visible(Box3) && CurrentItem >= ItemCount))
        return;
    RecordShownSheet();
    SheetPass = Pass::First;
    Check.reset();
    Box3->hide();
    next1->hide();
    Box2->show();
    Answers.Clear();
    PutPlaceholderCaptions();
    blankClick();
    WriteThroughRecord();  // before the next sheet is keyed; a failure is reported over it, the row kept
}

}  // namespace tul::ui
