#pragma once

// The main window, TtulForm: its controls, its handlers by the file that defines them, and the
// procedures of its unit.

#include "platform/controls.h"
#include "platform/form.h"
#include "questionnaire/doubleentry.h"
#include "questionnaire/runrow.h"
#include "ui/runrecord.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <cstdint>
#include <optional>

namespace tul::ui {

class TSessionWindow;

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

    // The controls, each under its name in the window's design; beside each, its part.
    platform::GroupBox* Box1;   // the item screen: one pair of statements and the seven options
    platform::Label* Lableft;   // the item's left statement
    platform::Label* Labright;  // the item's right statement
    platform::RadioButton *R1, *R2, *R3, *R4, *R5, *R6, *R7;  // the options, left «3» to right «3»
    platform::StaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5, *StaticText6,
        *StaticText7;          // the scale's digits above the options
    QMenuBar* MainMenu1;       // the menu bar
    QMenu* test;               // «Тест»
    QAction* bgntest;          // «Выполнить»: on-screen mode
    QAction* blank;            // «Ввод с бланков»: blank-entry mode
    QAction* doubleEntry;      // «Двойной ввод»: each sheet keyed twice, the differences settled
    QAction* session;          // «Результаты сеанса»: the table of the run
    QAction* saveTo;           // «Сохранять в файл…»: the run's CSV file
    QAction* exit;             // «Выход»
    QMenu* N1;                 // «?»
    QAction* guide;            // «Руководство»: the guide for psychologists
    QAction* sheet;            // «Бланк для печати»: the answer sheet to print
    QAction* about;            // «О программе»
    platform::Memo* Memo1;     // the instruction
    platform::Button* next;    // «Продолжить» after the instruction, and after on-screen results
    platform::Button* next1;   // «Следующий испытуемый»: the next answer sheet
    platform::GroupBox* Box2;  // the sheet being keyed: the answer buttons
    platform::Button *B1, *B2, *B3, *B4, *B5, *B6, *B7;  // the answer buttons, left «3» to right «3»
    platform::Button* noAnswer;   // «Нет ответа»: an answer left blank or not to be read on the sheet
    platform::Label* blankLabel;  // «Утверждение № n»: the item being keyed
    platform::Label* passLab;     // the second pass of a sheet, or the difference being settled
    platform::GroupBox* Box3;     // the results
    platform::Label* ojLab;       // the total score, «Осмысленность жизни»
    platform::Label* s1Lab;       // «Цели»
    platform::Label* s2Lab;       // «Процесс»
    platform::Label* s3lab;       // «Результат»
    platform::Label* s4lab;       // «Локус-контроль - Я»
    platform::Label* s5lab;       // «Локус-контроль - жизнь»
    platform::Label* missingLab;  // which items of a sheet have no answer
    platform::Label* checkLab;    // a sheet checked by double entry, and how many items were settled
    platform::Label* numberLab;   // «Испытуемый № 3»: the row's number, to be written on the paper
    QAction* copyResults;         // «Копировать результаты» in the results panel's menu, Ctrl+C
    platform::Button* next3;      // «Продолжить» on an item: the next item, after the last the results

    // The run's record: every respondent scored in this run.
    RunRecord Record;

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
    void doubleEntryClick();
    void next1Click();
    // The keys of a sheet being keyed: the digits press the answer buttons (0 «Нет ответа»,
    // as Delete does), Backspace goes back, from the results too.
    void FormDigitKeyDown(int digit);
    void FormDeleteKeyDown();
    void FormBackspaceKeyDown();

    // runout.cpp: the results out of the program, and closing with results in no file.
    void sessionClick();
    void saveToClick();
    void copyResultsClick();
    bool FormCloseQuery();
    // The results now on screen, in the row they make: held in blank-entry mode until the
    // operator goes on, recorded by RecordShownSheet.
    void HoldShownSheet(tul::EntryMode mode, const AnswerSheet& positions);
    void RecordShownSheet();
    // The rows not yet in the run's file go there now; the table window follows.
    void WriteThroughRecord();
    // A keyed sheet whose results are on screen is not recorded until the operator goes on
    // («Следующий испытуемый», or closing the program): until then Backspace takes its last
    // answer back, and the row it would have made with it.
    bool SheetPending() const;
    void ForgetShownSheet();

    // A sheet keyed twice: where it is, the first pass while the second is keyed, and the
    // comparison of the two once the second is done.
    enum class Pass { First, Second, Settling };
    Pass SheetPass = Pass::First;
    AnswerSheet FirstPass;
    std::optional<SheetCheck> Check;
    // The check of the sheet whose results are shown, for the row it makes: whether it was keyed
    // twice and its passes compared, and how many items differed and were settled against the
    // paper (0 for equal passes and for a sheet keyed once).
    bool SheetChecked() const;
    std::uint8_t SettledItems() const;

protected:
    // blank.cpp: closing in the middle of a sheet being keyed twice asks first.
    void closeEvent(QCloseEvent* event) override;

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
    bool MayCloseMidSheet();
    // runout.cpp
    void FollowRecord();
    TSessionWindow& SessionWindow();
    // «Сохранять в файл…», from the menu or from the table of the run.
    void ChooseRunFile(bool fromTable);

    std::optional<RunRow> shownSheet_;         // the results on screen, recorded or not
    bool shownHeld_ = false;                   // ... and not recorded yet
    TSessionWindow* sessionWindow_ = nullptr;  // made when first asked for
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
void ShowDifference();
// results.cpp
void ShowResults();
void TakeBackResults();         // the results screen undone: the store back to the codes as keyed
void PutPlaceholderCaptions();  // the captions that come back before each later respondent

}  // namespace tul::ui
