#pragma once

#include "platform/controls.h"
#include "platform/form.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace tul::ui {

// The main window: the menu where every action starts, and the controls that the
// questionnaire shows, hides, moves and fills. Its controls are both the view and part
// of the state: which mode is running is read back from them.
class TtulForm : public platform::Form {
    Q_OBJECT
public:
    TtulForm();
    ~TtulForm() override;  // tulForm goes back to null: nothing can reach a destroyed window

    platform::GroupBox* Box1;
    platform::Label* Lableft;
    platform::Label* Labright;
    platform::RadioButton *R1, *R2, *R3, *R4, *R5, *R6, *R7;
    platform::StaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5, *StaticText6,
        *StaticText7;
    QMenuBar* MainMenu1;
    QMenu* test;
    QAction* bgntest;
    QAction* blank;
    QAction* exit;
    QMenu* N1;
    QAction* about;
    platform::Memo* Memo1;
    platform::Button* next;
    platform::Button* next1;
    platform::GroupBox* Box2;
    platform::Button *B1, *B2, *B3, *B4, *B5, *B6, *B7;
    platform::Label* blankLabel;
    platform::GroupBox* Box3;
    platform::Label* ojLab;
    platform::Label* s1Lab;
    platform::Label* s2Lab;
    platform::Label* s3lab;
    platform::Label* s4lab;
    platform::Label* s5lab;
    platform::Button* next3;

    void FormCreate();
    void bgntestClick();
    void nextClick();
    void R1Click();
    void R2Click();
    void R3Click();
    void R4Click();
    void R5Click();
    void R6Click();
    void R7Click();
    void next1Click();
    void aboutClick();
    void blankClick();
    void B1Click();
    void B2Click();
    void B3Click();
    void B4Click();
    void B5Click();
    void B6Click();
    void B7Click();
    void exitClick();
    void next3Click();

private:
    void BuildMenu();
    void TakeControls();
    void BindEvents();
    void OptionClick(platform::RadioButton* option, int code);
    void AnswerButtonClick(int code);
};

// The one main window; set from the start of its construction.
extern TtulForm* tulForm;

// Procedures of the main window's unit; they reach the controls through tulForm.
void ShowResults();
void ShowItem();
void ClearOptions();
void AdvanceBlankItem();
void PutPlaceholderCaptions();  // the captions that come back before each later respondent

}  // namespace tul::ui
