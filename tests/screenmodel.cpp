#include "screenmodel.h"

#include <algorithm>
#include <cstdint>

namespace tul::model {

namespace {

// The window's controls as created: left, top, width, height.
constexpr std::array<QRect, TopCount> CreatedPlaces{{
    {56, 152, 425, 140},   // Box1 (FormCreate moves it and makes it 420 wide)
    {56, 32, 369, 105},    // Memo1
    {440, 16, 75, 25},     // next
    {440, 48, 160, 25},    // next1
    {72, 328, 320, 113},   // Box2
    {400, 312, 377, 137},  // Box3
    {448, 120, 75, 25},    // next3
}};
// RectOf takes Box1's size from here and the constructor takes its first place from here, so the
// Box1 entry in CreatedPlaces has no effect on the model.
constexpr QRect Box1AfterCreation{10, 25, 420, 140};

// Lefts and tops of the options are relative to Box1, those of the answer buttons to Box2; RectOf
// adds the box's current place. The answer buttons are 35 wide at steps of 40, so a click in the
// 5-pixel gap between two of them reaches only the box.
constexpr std::array<int, 7> OptionLefts{90, 128, 166, 205, 243, 282, 320};
constexpr int OptionTop = 110;
constexpr int OptionSize = 17;
constexpr std::array<int, 7> AnswerButtonLefts{24, 64, 104, 144, 184, 224, 264};
constexpr int AnswerButtonTop = 56;
constexpr int AnswerButtonSize = 35;

// Scoring keys: the reverse-keyed items and the items of each subscale.
constexpr std::array<int, 11> Reversed{2, 5, 6, 7, 10, 13, 14, 15, 18, 19, 20};
// Item numbers count from 1. The rows follow the order of ResultLabelNames and of the captions,
// the total first. The subscales overlap and leave items out (10 is in three of them, 6 and 13 in
// none), so their scores do not add up to the total.
const std::array<std::vector<int>, 6> ScaleItems{{
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
    {3, 4, 10, 16, 17, 18},
    {1, 2, 4, 5, 7, 9},
    {8, 9, 10, 12, 20},
    {1, 15, 16, 19},
    {7, 10, 11, 14, 18, 19},
}};

const std::array<QString, 6> ResultLabelNames{"ojLab", "s1Lab", "s2Lab", "s3lab", "s4lab", "s5lab"};

QString Underscores(int count) { return QString(count, u'_'); }

// Before every respondent, the first of a run as every later one: the title, one space and
// underscores (the total's also ends in a space).
std::array<QString, 6> Placeholders()
{
    // Since the total's placeholder already ends in a space, its score follows after two spaces,
    // the other scores after one.
    return {"Осмысленность жизни " + Underscores(6) + " ",
            "Цели " + Underscores(20),
            "Процесс " + Underscores(18),
            "Результат " + Underscores(16),
            "Локус-контроль - Я " + Underscores(6),
            "Локус-контроль - жизнь " + Underscores(2)};
}

// The captions of the six result labels as created: the same.
std::array<QString, 6> DesignCaptions() { return Placeholders(); }

QString YesNo(bool value) { return value ? "yes" : "no"; }

}  // namespace

QString NameOf(Target target)
{
    // Indexed by the enumerator's value, so the order must match Target: the three buttons, then
    // B1 to B7, then R1 to R7. RectOf, Usable and Activate rely on the same order when they
    // compare with B1 and R1.
    static const std::array<const char*, TargetCount> names{
        "next", "next1", "next3", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "R1", "R2", "R3", "R4", "R5", "R6", "R7"};
    return names[static_cast<int>(target)];
}

QString NameOf(Top control)
{
    static const std::array<const char*, TopCount> names{"Box1", "Memo1", "next", "next1", "Box2", "Box3", "next3"};
    return names[static_cast<int>(control)];
}

QString NameOf(MenuItem item)
{
    switch (item) {
    case MenuItem::bgntest: return "«Выполнить»";
    case MenuItem::blank: return "«Ввод с бланков»";
    case MenuItem::about: return "«О программе»";
    case MenuItem::exit: return "«Выход»";
    }
    return {};
}

QString NameOf(Arrow arrow)
{
    switch (arrow) {
    case Arrow::Left: return "Left";
    case Arrow::Right: return "Right";
    case Arrow::Up: return "Up";
    case Arrow::Down: return "Down";
    }
    return {};
}

// The statements are indexed by item number, 1 to 20; entry 0 is not read, because Expected treats
// item 0 as no item shown.
ScreenModel::ScreenModel(std::array<Statement, 21> statements, QRect screen, QString errorTitle)
    : statements_(std::move(statements)), screen_(screen), errorTitle_(std::move(errorTitle))
{
    for (int i = 0; i < TopCount; ++i)
        top_[i] = {false, CreatedPlaces[i].left(), CreatedPlaces[i].top()};
    // FormCreate: 450 x 250, centred when first shown; Box1 placed, still hidden.
    At(Top::Box1) = {false, Box1AfterCreation.left(), Box1AfterCreation.top()};
    // A screen smaller than the window gives its top left corner instead of a negative offset. On
    // a 1024 x 768 screen the 450 x 250 window is offset by 287 and 259. Later changes of size
    // leave this place alone.
    windowPlace_ = screen_.topLeft() +
                   QPoint(std::max(0, (screen_.width() - width_) / 2), std::max(0, (screen_.height() - height_) / 2));
    resultCaptions_ = DesignCaptions();
}

// The place comes from top_, which the handlers change; the size stays fixed.
QRect ScreenModel::RectOf(Top control) const
{
    const int i = static_cast<int>(control);
    const QSize size = control == Top::Box1 ? Box1AfterCreation.size() : CreatedPlaces[i].size();
    return {QPoint(top_[i].left, top_[i].top), size};
}

// Options and answer buttons move with their box. With Box1 at 10,25 the first option is at
// 100,135; with Box2 at 65,20 the first answer button is at 89,76.
QRect ScreenModel::RectOf(Target target) const
{
    const int i = static_cast<int>(target);
    if (target >= Target::R1) {
        const QPoint box = RectOf(Top::Box1).topLeft();
        return {box + QPoint(OptionLefts[i - static_cast<int>(Target::R1)], OptionTop), QSize(OptionSize, OptionSize)};
    }
    if (target >= Target::B1) {
        const QPoint box = RectOf(Top::Box2).topLeft();
        return {box + QPoint(AnswerButtonLefts[i - static_cast<int>(Target::B1)], AnswerButtonTop),
                QSize(AnswerButtonSize, AnswerButtonSize)};
    }
    switch (target) {
    case Target::next: return RectOf(Top::next);
    case Target::next1: return RectOf(Top::next1);
    default: return RectOf(Top::next3);
    }
}

// Options and answer buttons have no state of their own and follow their box; next3 is the only
// target that can be shown but disabled. Being covered by another control does not count here, so
// Click can tell a covered target from empty space.
bool ScreenModel::Usable(Target target) const
{
    if (target >= Target::R1)
        return At(Top::Box1).shown;
    if (target >= Target::B1)
        return At(Top::Box2).shown;
    switch (target) {
    case Target::next: return At(Top::next).shown;
    case Target::next1: return At(Top::next1).shown;
    default: return At(Top::next3).shown && next3Enabled_;
    }
}

bool ScreenModel::Shown(MenuItem item) const
{
    switch (item) {
    case MenuItem::bgntest: return bgntestShown_;
    case MenuItem::blank: return blankShown_;
    default: return true;
    }
}

bool ScreenModel::Enabled(MenuItem item) const
{
    switch (item) {
    case MenuItem::bgntest: return bgntestEnabled_;
    case MenuItem::blank: return blankEnabled_;
    default: return true;
    }
}

// The control that a click at this point reaches: the topmost shown control of the window
// that contains the point takes the click, and within a group box the child under it.
// Labels, static texts and group boxes do nothing with a click and take no focus; the memo
// takes the focus and does nothing else.
std::optional<Target> ScreenModel::TopmostTargetAt(QPoint point, bool* takesFocus) const
{
    *takesFocus = false;
    // Later entries of Top lie above earlier ones, so the search runs backwards, and the first
    // shown control that contains the point ends it even if it yields no target. After a failed
    // report on screen, Box3 (40,8 to 416,144) overlaps the options of Box1: a click at 108,140
    // stops at Box3, while one at 108,148 still reaches R1.
    for (int i = TopCount - 1; i >= 0; --i) {
        const Top control = static_cast<Top>(i);
        if (!top_[i].shown || !RectOf(control).contains(point))
            continue;
        switch (control) {
        case Top::next: return Target::next;
        case Top::next1: return Target::next1;
        case Top::next3: return Target::next3;
        case Top::Memo1: *takesFocus = true; return std::nullopt;
        case Top::Box1:
            for (int k = 0; k < 7; ++k)
                if (RectOf(static_cast<Target>(static_cast<int>(Target::R1) + k)).contains(point))
                    return static_cast<Target>(static_cast<int>(Target::R1) + k);
            return std::nullopt;
        case Top::Box2:
            for (int k = 0; k < 7; ++k)
                if (RectOf(static_cast<Target>(static_cast<int>(Target::B1) + k)).contains(point))
                    return static_cast<Target>(static_cast<int>(Target::B1) + k);
            return std::nullopt;
        case Top::Box3: return std::nullopt;
        }
    }
    return std::nullopt;
}

void ScreenModel::Click(QPoint clientPoint)
{
    bool takesFocus = false;
    const std::optional<Target> target = TopmostTargetAt(clientPoint, &takesFocus);
    // With the focus in the memo no option has it, so Press ignores arrow keys.
    if (takesFocus)
        focusedOption_ = 0;
    if (target) {
        Activate(*target);
        return;
    }
    // The click reached no target. It counts as covered if a usable target lies under the point
    // beneath another control, otherwise as a click on nothing.
    bool covered = false;
    for (int i = 0; i < TargetCount; ++i)
        covered = covered || (Usable(static_cast<Target>(i)) && RectOf(static_cast<Target>(i)).contains(clientPoint));
    ++(covered ? counts_.clicksCovered : counts_.clicksOnNothing);
}

// Checks only whether next3 is enabled; that the target is shown must be settled before the call,
// as TopmostTargetAt does for clicks.
void ScreenModel::Activate(Target target)
{
    if (target >= Target::R1) {
        const int option = static_cast<int>(target) - static_cast<int>(Target::R1) + 1;
        // The option takes the focus even when it is already selected, so arrow keys continue from
        // it.
        focusedOption_ = option;
        if (selectedOption_ != option)
            SelectOption(option);
        else
            ++counts_.clicksOnSelectedOption;  // a click on the option already selected raises nothing
        return;
    }
    if (target == Target::next3 && !next3Enabled_) {
        ++counts_.clicksOnDisabled;
        return;  // a disabled button neither takes the focus nor clicks
    }
    // Must come before the handlers: nextClick and next3Click may put the focus on the first
    // option, and clearing it afterwards would undo that.
    focusedOption_ = 0;
    if (target >= Target::B1)
        AnswerButton(static_cast<int>(target) - static_cast<int>(Target::B1) + 1);
    else if (target == Target::next)
        nextClick();
    else if (target == Target::next1)
        next1Click();
    else
        next3Click();
}

void ScreenModel::Choose(MenuItem item)
{
    if (!Shown(item) || !Enabled(item)) {
        ++counts_.greyedMenuChoices;
        return;  // a greyed item cannot be chosen
    }
    switch (item) {
    case MenuItem::bgntest: bgntestClick(); break;
    case MenuItem::blank: blankClick(); break;
    case MenuItem::about:
        // Counted before the flag is set; otherwise the first showing would count as a repeated
        // one.
        ++(aboutShown_ ? counts_.aboutAlreadyShown : counts_.aboutShowings);
        aboutShown_ = true;  // already shown: nothing changes
        break;
    case MenuItem::exit: Exit(); break;
    }
}

// Radio buttons of one box: an arrow key moves the focus to the neighbouring option in its
// direction (Left and Up to the left, Right and Down to the right) and selects it; past either
// end nothing happens.
void ScreenModel::Press(Arrow arrow)
{
    // Such key presses are not counted either; arrowsWithoutEffect covers only those past an end.
    if (focusedOption_ == 0 || !At(Top::Box1).shown)
        return;
    // On a fresh item the focus is on option 1 with nothing selected, so Right selects 2, and Left
    // does nothing. Option 1 is reached by arrows only by going to 2 and back.
    const int next = focusedOption_ + (arrow == Arrow::Left || arrow == Arrow::Up ? -1 : 1);
    if (next < 1 || next > 7) {
        ++counts_.arrowsWithoutEffect;
        return;
    }
    focusedOption_ = next;
    if (selectedOption_ != next) {
        SelectOption(next);
        ++counts_.selectedByArrow;
    }
}

// Shown controls stay where they are. The new width matters when the instructions are next placed,
// and lasts until ShowResults sets 450 x 250 again.
void ScreenModel::Resize(int outerWidth, int outerHeight)
{
    width_ = outerWidth;
    height_ = outerHeight;
    ++counts_.resizes;
}

void ScreenModel::CloseAbout() { aboutShown_ = false; }

void ScreenModel::Exit() { closed_ = true; }

// While the report is a directory, each ShowResults ends in the error box; UnblockReport lets the
// next try succeed.
void ScreenModel::BlockReport() { report_ = ReportFile::Directory; }

void ScreenModel::UnblockReport() { report_ = ReportFile::Absent; }

// The code is stored as soon as the option is selected, not when next3 is pressed. Another choice
// for the same item overwrites it, also on item 20 after a failed report.
void ScreenModel::SelectOption(int option)
{
    selectedOption_ = option;
    answers_[currentItem_] = option;
    next3Enabled_ = true;
}

// Clears only the visible selection; the stored answers, the focus and the state of next3 are left
// to the caller.
void ScreenModel::ClearOptions() { selectedOption_ = 0; }

// Starts the on-screen way, from the menu for the first respondent and from nextClick for later
// ones. Hiding the blank-entry item also marks the mode: ShowResults tells the two ways apart by
// blankShown_.
void ScreenModel::bgntestClick()
{
    bgntestEnabled_ = false;
    blankShown_ = false;
    At(Top::Memo1).top = 10;
    // At width 450 the memo is at 40. A narrower window gives a negative left: at width 300 it is
    // -69 / 2, which is -34 and not -35.
    At(Top::Memo1).left = (width_ - CreatedPlaces[static_cast<int>(Top::Memo1)].width()) / 2;  // toward zero
    if (width_ != 450)
        ++counts_.instructionsAtOtherWidths;
    if (At(Top::Memo1).left < 0)
        ++counts_.instructionsPastTheLeftEdge;
    At(Top::next).left = 188;
    At(Top::next).top = 150;
    At(Top::next).shown = true;
    At(Top::Memo1).shown = true;
}

// The same button leaves the instructions and the results; which of the two it does depends on
// what is shown.
void ScreenModel::nextClick()
{
    if (At(Top::Memo1).shown) {
        At(Top::next).shown = false;
        At(Top::Memo1).shown = false;
        currentItem_ = 1;
        next3Enabled_ = false;
        ClearOptions();
        At(Top::next3) = {true, 188, 200};
        height_ = 300;
        At(Top::Box1).shown = true;
        shownItem_ = currentItem_;
        focusedOption_ = 1;  // next is hidden: the focus settles on the options' stop, the first
    }
    // Must follow the memo's branch. bgntestClick shows the memo again, so in the reverse order
    // one press would run through the new instructions straight to item 1. After the memo's branch
    // currentItem_ is 1, so this one cannot run in the same press.
    if (At(Top::Box3).shown && currentItem_ >= 20) {
        At(Top::Box3).shown = false;
        answers_.fill(0);
        // ShowResults appends to the captions, so without fresh ones the next scores would follow
        // the previous respondent's.
        PutPlaceholders();
        bgntestClick();
    }
}

void ScreenModel::next3Click()
{
    if (currentItem_ < 20) {
        // next3 has the focus from the click that pressed it; disabled, it gives it up. Once a
        // handler has run, the focus is settled on the first control the Tab key can reach: with
        // no option selected, the options' one stop is the first option.
        focusedOption_ = 1;
        // next3 stays disabled until SelectOption, so an item cannot be passed without an answer.
        next3Enabled_ = false;
        ClearOptions();
        ++currentItem_;
        shownItem_ = currentItem_;
        return;
    }
    // On item 20 the sheet is scored while Box1 is still shown, because ShowResults shows next
    // only then. Box1 and next3 are therefore hidden afterwards.
    if (!ShowResults())
        return;  // Box1 and next3 stay, next3 enabled: pressing it tries again
    At(Top::Box1).shown = false;
    At(Top::next3).shown = false;
}

void ScreenModel::blankClick()
{
    bgntestShown_ = false;
    blankEnabled_ = false;
    // AdvanceBlankItem adds one, so entry starts at item 1. Left at 20 from the previous sheet, it
    // would score at once instead.
    currentItem_ = 0;
    At(Top::Box2).top = 20;
    At(Top::Box2).left = 65;
    At(Top::Box2).shown = true;
    AdvanceBlankItem();
}

// Moves on to the next item, or scores the sheet once item 20 is stored. currentItem_ then stays
// at 20, which is what next1Click checks and what lets a repeated press store item 20 again.
void ScreenModel::AdvanceBlankItem()
{
    if (currentItem_ < 20) {
        ++currentItem_;
        blankCaption_ = "Утверждение № " + QString::number(currentItem_);
        return;
    }
    At(Top::Box2).shown = false;
    if (!ShowResults()) {
        // Nothing of the sheet is lost: the screen of item 20 comes back as it was before the
        // press, and the next press stores item 20 again and tries once more.
        At(Top::Box3).shown = false;
        At(Top::Box2).shown = true;
    }
}

void ScreenModel::AnswerButton(int code)
{
    // Stored before advancing, since AdvanceBlankItem changes currentItem_. There is no separate
    // confirmation: the press itself moves on.
    answers_[currentItem_] = code;
    AdvanceBlankItem();
}

void ScreenModel::next1Click()
{
    // next1 acts only on the results of a finished sheet.
    if (!(At(Top::Box3).shown && currentItem_ >= 20))
        return;
    At(Top::Box3).shown = false;
    At(Top::next1).shown = false;
    At(Top::Box2).shown = true;
    answers_.fill(0);
    PutPlaceholders();
    blankClick();
}

// Returns false if the report cannot be created. By then Box3 is already shown, but the answers,
// captions and window size are unchanged, so the caller can let the user try again.
bool ScreenModel::ShowResults()
{
    // Unsigned 8-bit keying and sums: a reversed item still at 0 counts 8.
    std::array<int, 21> keyed = answers_;
    // Works on the copy: on a reversed item 3 becomes 5. Were that kept after a failure, the next
    // try would turn it back into 3.
    for (int item : Reversed)
        keyed[item] = static_cast<std::uint8_t>(8 - keyed[item]);
    // Codes 1 to 7 give a total of at most 140, so the 8-bit sums do not wrap. A sheet of all 4s
    // scores 80 and then 24, 24, 20, 16, 24; one of all 7s has the total 9 * 7 + 11 * 1 = 74.
    std::array<int, 6> scores{};
    for (int scale = 0; scale < 6; ++scale)
        for (int item : ScaleItems[scale])
            scores[scale] = static_cast<std::uint8_t>(scores[scale] + keyed[item]);

    At(Top::Box3) = {true, 40, 8};
    if (report_ == ReportFile::Directory) {
        // Creating the file fails: the error box, and the rest is not done. The store keeps
        // the codes as they were stored, so that a renewed try scores the same sheet.
        errorBoxes_ << errorTitle_ + ": File access denied. [OK]";
        // blankShown_ is false once the on-screen way has started and stays true in blank entry.
        ++(blankShown_ ? counts_.blankFailures : counts_.onScreenFailures);
        failedBefore_ = true;
        return false;
    }
    ++(blankShown_ ? counts_.blankSheets : counts_.onScreenRespondents);
    // Several failures followed by a success count as one recovery.
    if (failedBefore_)
        ++counts_.scoredAfterFailure;
    failedBefore_ = false;
    report_ = ReportFile::EmptyFile;
    // From here until the next sheet answers_ holds the keyed values, and Expected lists those.
    answers_ = keyed;
    for (int scale = 0; scale < 6; ++scale)
        resultCaptions_[scale] += " " + QString::number(scores[scale]);
    // Set before next1 is placed, whose left is computed from the width: (450 - 160) / 2 = 145,
    // whatever the window was resized to.
    height_ = 250;
    width_ = 450;
    At(Top::next).top = 160;
    At(Top::next).left = 186;
    if (At(Top::Box1).shown)
        At(Top::next).shown = true;
    At(Top::next1).top = 160;
    At(Top::next1).left = (width_ - CreatedPlaces[static_cast<int>(Top::next1)].width()) / 2;
    // A hidden or still selectable blank item means that no blank entry is running, so next1 stays
    // hidden.
    if (blankShown_ && !blankEnabled_)
        At(Top::next1).shown = true;
    return true;
}

void ScreenModel::PutPlaceholders() { resultCaptions_ = Placeholders(); }

View ScreenModel::Expected() const
{
    View view;
    view.emplace_back("window",
                      QString("%1 x %2 at %3,%4").arg(width_).arg(height_).arg(windowPlace_.x()).arg(windowPlace_.y()));
    view.emplace_back("window title", "Тест тулографии");
    for (int i = 0; i < TopCount; ++i) {
        const Top control = static_cast<Top>(i);
        const QRect rect = RectOf(control);
        view.emplace_back(NameOf(control), top_[i].shown ? QString("shown at %1,%2").arg(rect.left()).arg(rect.top())
                                                         : QString("hidden"));
    }
    view.emplace_back("Box1 size", "420 x 140");
    view.emplace_back("next3 enabled", YesNo(next3Enabled_));
    QStringList usable;
    for (int i = 0; i < TargetCount; ++i)
        if (Usable(static_cast<Target>(i)))
            usable << NameOf(static_cast<Target>(i));
    view.emplace_back("visible and enabled", usable.join(u' '));
    view.emplace_back("selected option", selectedOption_ ? QString("R%1").arg(selectedOption_) : QString("none"));
    view.emplace_back("focused option", focusedOption_ ? QString("R%1").arg(focusedOption_) : QString("none"));
    view.emplace_back("Lableft", shownItem_ ? statements_[shownItem_].left : QString());
    view.emplace_back("Labright", shownItem_ ? statements_[shownItem_].right : QString());
    view.emplace_back("blankLabel", blankCaption_);
    for (int i = 0; i < 6; ++i)
        view.emplace_back(ResultLabelNames[i], resultCaptions_[i]);
    // Self-sizing labels keep their left and top, and never clip their captions.
    view.emplace_back("label places", "blankLabel 80,24; ojLab 16,32; s1Lab 16,48; s2Lab 16,64; s3lab 16,80; "
                                      "s4lab 16,96; s5lab 16,112");
    view.emplace_back("clipped captions", "none");
    QStringList testMenu;
    if (bgntestShown_)
        testMenu << QString("Выполнить") + (bgntestEnabled_ ? "" : " (greyed)");
    if (blankShown_)
        testMenu << QString("Ввод с бланков") + (blankEnabled_ ? "" : " (greyed)");
    if (blankShown_)  // «Двойной ввод» goes with blank entry
        testMenu << QString("Двойной ввод");
    testMenu << "Результаты сеанса"
             << "Сохранять в файл…"
             << "Выход";
    view.emplace_back("menu Тест", testMenu.join(", "));
    view.emplace_back("menu ?", "Руководство, Бланк для печати, О программе");
    view.emplace_back("about window", aboutShown_ ? "shown" : "hidden");
    view.emplace_back("CurrentItem", QString::number(currentItem_));
    QStringList answers;
    for (int item = 1; item <= 20; ++item)
        answers << QString::number(answers_[item]);
    view.emplace_back("Answers", answers.join(u' '));
    view.emplace_back("error boxes", errorBoxes_.join(" | "));
    switch (report_) {
    case ReportFile::Absent: view.emplace_back("report.txt", "absent"); break;
    case ReportFile::Directory: view.emplace_back("report.txt", "a directory"); break;
    case ReportFile::EmptyFile: view.emplace_back("report.txt", "a file of 0 bytes"); break;
    }
    return view;
}

// Adds field by field; a new counter has to be added here and in Describe, or its total is lost.
Counts& Counts::operator+=(const Counts& other)
{
    onScreenRespondents += other.onScreenRespondents;
    blankSheets += other.blankSheets;
    onScreenFailures += other.onScreenFailures;
    blankFailures += other.blankFailures;
    scoredAfterFailure += other.scoredAfterFailure;
    selectedByArrow += other.selectedByArrow;
    arrowsWithoutEffect += other.arrowsWithoutEffect;
    clicksOnNothing += other.clicksOnNothing;
    clicksOnDisabled += other.clicksOnDisabled;
    clicksCovered += other.clicksCovered;
    clicksOnSelectedOption += other.clicksOnSelectedOption;
    greyedMenuChoices += other.greyedMenuChoices;
    instructionsAtOtherWidths += other.instructionsAtOtherWidths;
    instructionsPastTheLeftEdge += other.instructionsPastTheLeftEdge;
    resizes += other.resizes;
    aboutShowings += other.aboutShowings;
    aboutAlreadyShown += other.aboutAlreadyShown;
    return *this;
}

QString Counts::Describe() const
{
    // Each arg call replaces the lowest-numbered marker left, so the calls must keep the order of
    // the numbers. Markers have up to two digits, so %1 does not match the start of %10.
    return QString("%1 on-screen respondents and %2 sheets scored; report step failed %3 times on screen and %4 "
                   "in blank entry, %5 scored on a later try; arrow keys: %6 selections, %7 without effect; "
                   "clicks: %8 on nothing, %9 on a disabled button, %10 on a covered control, %11 on the selected "
                   "option; %12 greyed menu items; %13 instructions at a width other than 450 (%14 past the left "
                   "edge); %15 resizes; about window shown %16 times, %17 times while shown")
        .arg(onScreenRespondents)
        .arg(blankSheets)
        .arg(onScreenFailures)
        .arg(blankFailures)
        .arg(scoredAfterFailure)
        .arg(selectedByArrow)
        .arg(arrowsWithoutEffect)
        .arg(clicksOnNothing)
        .arg(clicksOnDisabled)
        .arg(clicksCovered)
        .arg(clicksOnSelectedOption)
        .arg(greyedMenuChoices)
        .arg(instructionsAtOtherWidths)
        .arg(instructionsPastTheLeftEdge)
        .arg(resizes)
        .arg(aboutShowings)
        .arg(aboutAlreadyShown);
}

}  // namespace tul::model
