#pragma once

// What the user of the main window should see, worked out from the window's design and the
// rules of its two entry modes alone: which controls are shown and where, which can be used,
// the captions, the menu, the answer store, the item being answered and the error boxes.
// It shares no code with the program: keys, captions, places and sizes are written again here.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace tul::model {

// The controls placed directly on the window's client area, in creation order: one created
// later lies above one created earlier where the two overlap.
enum class Top { Box1, Memo1, next, next1, Box2, Box3, next3 };
inline constexpr int TopCount = 7;

// Everything a click can act on: the three push buttons of the window, the answer buttons
// B1 to B7 inside Box2 and the options R1 to R7 inside Box1.
enum class Target { next, next1, next3, B1, B2, B3, B4, B5, B6, B7, R1, R2, R3, R4, R5, R6, R7 };
inline constexpr int TargetCount = 17;
QString NameOf(Target target);
QString NameOf(Top control);

enum class MenuItem { bgntest, blank, about, exit };
QString NameOf(MenuItem item);

enum class Arrow { Left, Right, Up, Down };
QString NameOf(Arrow arrow);

// A result's state, field by field, as text: the model's expectation and the program's
// observation take the same shape, so that a mismatch names the field and both values.
using View = std::vector<std::pair<QString, QString>>;

// The report file as the working directory holds it.
enum class ReportFile { Absent, Directory, EmptyFile };

struct Statement {
    QString left;
    QString right;
};

// How often each kind of event happened in a session: what a list of seeds has exercised.
struct Counts {
    int onScreenRespondents = 0;  // results shown
    int blankSheets = 0;
    int onScreenFailures = 0;  // report steps that failed
    int blankFailures = 0;
    int scoredAfterFailure = 0;  // results shown for a respondent whose first try failed
    int selectedByArrow = 0;
    int arrowsWithoutEffect = 0;
    int clicksOnNothing = 0;  // on a hidden control's place: background, a box, a label
    int clicksOnDisabled = 0;
    int clicksCovered = 0;  // a usable control under another one that took the click
    int clicksOnSelectedOption = 0;
    int greyedMenuChoices = 0;
    int instructionsAtOtherWidths = 0;    // the instruction placed in a window not 450 wide
    int instructionsPastTheLeftEdge = 0;  // in a window narrower than the instruction
    int resizes = 0;
    int aboutShowings = 0;
    int aboutAlreadyShown = 0;

    Counts& operator+=(const Counts& other);
    QString Describe() const;
};

class ScreenModel {
public:
    // statements[n] is item n's pair (1 to 20); screenCentre places the window on its first showing;
    // errorTitle is the caption of the application's error boxes.
    ScreenModel(std::array<Statement, 21> statements, QRect screen, QString errorTitle);

    // What the user does.
    void Click(QPoint clientPoint);  // a mouse click at a point of the client area
    void Choose(MenuItem item);      // a click on a menu item shown in its menu, enabled or not
    void Press(Arrow arrow);         // an arrow key while the main window is active
    void Resize(int outerWidth, int outerHeight);
    void CloseAbout();
    void Exit();

    // What the working directory holds.
    void BlockReport();    // a directory named report.txt in place of the file
    void UnblockReport();  // that directory removed

    // Where a control is and whether the user can reach it.
    QRect RectOf(Target target) const;  // in client coordinates
    bool Usable(Target target) const;   // shown (with its box) and enabled
    bool Shown(MenuItem item) const;
    bool Enabled(MenuItem item) const;
    bool AboutShown() const { return aboutShown_; }
    int FocusedOption() const { return focusedOption_; }
    ReportFile Report() const { return report_; }
    bool Closed() const { return closed_; }
    // Some respondent's results have been shown: closing asks whether to save them.
    bool HasResults() const { return counts_.blankSheets + counts_.onScreenRespondents > 0; }

    View Expected() const;
    const Counts& Seen() const { return counts_; }

private:
    struct Place {
        bool shown = false;
        int left = 0;
        int top = 0;
    };
    Place& At(Top control) { return top_[static_cast<int>(control)]; }
    const Place& At(Top control) const { return top_[static_cast<int>(control)]; }
    QRect RectOf(Top control) const;
    std::optional<Target> TopmostTargetAt(QPoint clientPoint, bool* takesFocus) const;

    void Activate(Target target);
    void SelectOption(int option);  // option becomes selected: its click event
    void ClearOptions();

    void bgntestClick();
    void nextClick();
    void next3Click();
    void blankClick();
    void AdvanceBlankItem();
    void AnswerButton(int code);
    void next1Click();
    bool ShowResults();  // false when the report step fails
    void PutPlaceholders();

    std::array<Statement, 21> statements_;
    QRect screen_;
    QString errorTitle_;

    int width_ = 450;
    int height_ = 250;
    QPoint windowPlace_;
    std::array<Place, TopCount> top_;
    bool next3Enabled_ = false;
    int selectedOption_ = 0;  // 0: none
    int focusedOption_ = 0;   // 0: the keyboard focus is on no option
    int shownItem_ = 0;       // the item whose statements Lableft and Labright hold; 0: none yet
    QString blankCaption_;
    std::array<QString, 6> resultCaptions_;
    bool bgntestShown_ = true;
    bool bgntestEnabled_ = true;
    bool blankShown_ = true;
    bool blankEnabled_ = true;
    bool aboutShown_ = false;
    bool closed_ = false;
    int currentItem_ = 0;
    std::array<int, 21> answers_{};  // entries 1 to 20
    QStringList errorBoxes_;
    ReportFile report_ = ReportFile::Absent;
    bool failedBefore_ = false;  // the report step has failed for this respondent
    Counts counts_;
};

}  // namespace tul::model
