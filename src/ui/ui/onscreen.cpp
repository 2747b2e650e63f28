// On-screen mode: the respondent reads the instruction, then answers the twenty items one
// at a time by selecting an option and pressing "Продолжить".

#include "questionnaire/answers.h"
#include "questionnaire/content.h"
#include "ui/ansi.h"
#include "ui/tul.h"

namespace tul::ui {

using platform::SetLeft;
using platform::SetTop;
using platform::Visible;

void ShowItem()
{
    const TItemPair& item = Items[CurrentItem];
    tulForm->Lableft->SetCaption(ui::FromWindows1251(item.Left.view()));
    tulForm->Labright->SetCaption(ui::FromWindows1251(item.Right.view()));
}

void ClearOptions()
{
    for (platform::RadioButton* option :
         {tulForm->R1, tulForm->R2, tulForm->R3, tulForm->R4, tulForm->R5, tulForm->R6, tulForm->R7})
        option->Clear();
}

void TtulForm::bgntestClick()
{
    bgntest->setEnabled(false);
    blank->setVisible(false);
    doubleEntry->setVisible(false);  // a choice for keying paper sheets only
    SetTop(Memo1, 10);
    SetLeft(Memo1, (OuterWidth() - Memo1->width()) / 2);
    SetLeft(next, 188);
    SetTop(next, 150);
    next->show();
    Memo1->show();
}

// Two tests in every click, one after the other: the instruction screen leads to item 1,
// the results screen to the next respondent's instruction.
void TtulForm::nextClick()
{
    if (Visible(Memo1)) {
        next->hide();
        Memo1->hide();
        CurrentItem = 1;
        next3->setEnabled(false);
        ClearOptions();
        SetTop(next3, 200);
        SetLeft(next3, 188);
        next3->show();
        SetOuterHeight(300);
        Box1->show();
        ShowItem();
    }
    if (Visible(Box3) && CurrentItem >= ItemCount) {
        Box3->hide();
        Answers.Clear();
        PutPlaceholderCaptions();
        bgntestClick();
    }
}

// The click event of an option comes only when it has just become selected.
void TtulForm::OptionClick(platform::RadioButton* option, int code)
{
    if (option->isChecked())
        Answers[CurrentItem] = static_cast<AnswerCode>(code);
    next3->setEnabled(true);
}

void TtulForm::R1Click() { OptionClick(R1, 1); }
void TtulForm::R2Click() { OptionClick(R2, 2); }
void TtulForm::R3Click() { OptionClick(R3, 3); }
void TtulForm::R4Click() { OptionClick(R4, 4); }
void TtulForm::R5Click() { OptionClick(R5, 5); }
void TtulForm::R6Click() { OptionClick(R6, 6); }
void TtulForm::R7Click() { OptionClick(R7, 7); }

void TtulForm::next3Click()
{
    if (CurrentItem < ItemCount) {
        next3->setEnabled(false);
        ClearOptions();
        CurrentItem = CurrentItem + 1;
        ShowItem();
    } else {
        ShowResults();  // while Box1 is still shown: that is what shows "next"
        Box1->hide();
        next3->hide();
        RecordShownSheet();
        WriteThroughRecord();  // a failure is reported over the results, the row kept
    }
}

}  // namespace tul::ui
