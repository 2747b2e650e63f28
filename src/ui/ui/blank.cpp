// Blank-entry mode: an operator keys in paper answer sheets, one button press per item.

#include "questionnaire/answers.h"
#include "ui/tul.h"

#include <array>
#include <cstddef>

namespace tul::ui {

using platform::SetLeft;
using platform::SetTop;
using platform::Visible;

void AdvanceBlankItem()
{
    TtulForm& form = *tulForm;
    if (CurrentItem < ItemCount) {
        CurrentItem = CurrentItem + 1;
        form.blankLabel->SetCaption(QStringLiteral("Утверждение № ") + QString::number(CurrentItem));
    } else {
        form.Box2->hide();
        try {
            ShowResults();
        } catch (...) {
            // A failed report step gives the sheet back: the screen of the last item as it was
            // before the press, so that a press once the cause is gone shows this sheet's scores.
            form.Box3->hide();
            form.Box2->show();
            throw;
        }
    }
}

// Takes back the last answer of the sheet being keyed: the item before comes back, with no
// answer stored, and the next press keys it again. Nothing before item 1.
void BackBlankItem()
{
    TtulForm& form = *tulForm;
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
    Answers[CurrentItem] = static_cast<AnswerCode>(code);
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
    if (Box2->isVisible())
        BackBlankItem();
    else if (SheetPending())
        TakeBackResults();
}

bool TtulForm::SheetPending() const { return BlankEntryMode() && Visible(Box3) && Visible(next1); }

void TtulForm::next1Click()
{
    if (!(Visible(Box3) && CurrentItem >= ItemCount))
        return;
    RecordShownSheet();
    Box3->hide();
    next1->hide();
    Box2->show();
    Answers.Clear();
    PutPlaceholderCaptions();
    blankClick();
    WriteThroughRecord();  // before the next sheet is keyed; a failure is reported over it, the row kept
}

}  // namespace tul::ui
