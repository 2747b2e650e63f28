#pragma once

// The main window, TtulForm: its controls, its handlers by the file that defines them, and the
// procedures of its unit.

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

    // The running mode, as the menu shows it: "Ввод с бланков" shown and greyed is blank-entry
    // mode; otherwise the run is on screen, or no mode has been chosen yet.
    bool BlankEntryMode() const;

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
    QAction* guide;
    QAction* sheet;
    QAction* about;
    platform::Memo* Memo1;
    platform::Button* next;
    platform::Button* next1;
    platform::GroupBox* Box2;
    platform::Button *B1, *B2, *B3, *B4, *B5, *B6, *B7;
    platform::Button* noAnswer;  // «Нет ответа»: an answer left blank or not to be read on the sheet
    platform::Label* blankLabel;
    platform::GroupBox* Box3;
    platform::Label* ojLab;
    platform::Label* s1Lab;
    platform::Label* s2Lab;
    platform::Label* s3lab;
    platform::Label* s4lab;
    platform::Label* s5lab;
    platform::Label* missingLab;  // which items of a sheet have no answer
    platform::Button* next3;

    // The handlers, by the file that defines each.
    // tul.cpp: the window as created, and the menu items "Выход", "Руководство", "Бланк для
    // печати" and "О программе".
    void FormCreate();
    void exitClick();
    void guideClick();
    void sheetClick();
    void aboutClick();

    // Where the guide and the answer sheet are looked for, in order (the tests point it at
    // folders of their own).
    QStringList documentFolders;

    // onscreen.cpp: on-screen mode, from "Выполнить" through the instruction and the items.
    void bgntestClick();
    void nextClick();
    void R1Click();
    void R2Click();
    void R3Click();
    void R4Click();
    void R5Click();
    void R6Click();
    void R7Click();
    void next3Click();

    // blank.cpp: blank-entry mode, from "Ввод с бланков" through the answer buttons.
    void blankClick();
    void B1Click();
    void B2Click();
    void B3Click();
    void B4Click();
    void B5Click();
    void B6Click();
    void B7Click();
    void noAnswerClick();
    void next1Click();
    // The keys of a sheet being keyed: the digits press the answer buttons (0 «Нет ответа»,
    // as Delete does), Backspace goes back, from the results too.
    void FormDigitKeyDown(int digit);
    void FormDeleteKeyDown();
    void FormBackspaceKeyDown();

    // A keyed sheet whose results are on screen is not recorded until the operator goes on
    // («Следующий испытуемый», or closing the program): until then Backspace takes its last
    // answer back.
    bool SheetPending() const;
    void RecordPendingSheet();

private:
    // tul.cpp
    void BuildMenu();
    void TakeControls();
    void BindEvents();
    void OpenShippedDocument(const char* fileName, const char* notFound);
    // onscreen.cpp
    void OptionClick(platform::RadioButton* option, int code);
    // blank.cpp
    void AnswerButtonClick(int code);
};

// The one main window; set from the start of its construction.
extern TtulForm* tulForm;

// Procedures of the main window's unit; they reach the controls through tulForm.
// onscreen.cpp
void ShowItem();
void ClearOptions();
// blank.cpp
void AdvanceBlankItem();
void BackBlankItem();
// results.cpp
void ShowResults();
void TakeBackResults();         // the results screen undone: the store back to the codes as keyed
void PutPlaceholderCaptions();  // the captions that come back before each later respondent

}  // namespace tul::ui
